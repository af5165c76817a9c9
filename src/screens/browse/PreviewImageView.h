#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace muralis {

// The preview sheet's photo: fitted into at most `maxSize` with its proportions, in
// rounded corners over three soft shadows. The widget reaches beyond the picture by
// the shadows' room; only the picture itself is hovered and clicked.
class PreviewImageView final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal CornerRadius = 12;

    explicit PreviewImageView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    // Sizes the widget for the picture fitted into `maxSize`.
    void setMaximumPictureSize(const QSize& maxSize);
    // The picture's rectangle inside the widget.
    QRect pictureRect() const;
    bool isImageHovered() const { return m_hovered; }
    // The room around the picture for its shadows.
    static int shadowMargin();

signals:
    void clicked();
    void hoveredChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    QImage m_image;
    QPixmap m_scaled;
    QSize m_pictureSize;
    bool m_hovered = false;
};

} // namespace muralis
