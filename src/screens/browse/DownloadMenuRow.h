#pragma once

#include <QAbstractButton>

namespace muralis {

// One row of the preview's download menu: a resolution's label, with a green check
// and grey text (and no highlight, and no click) when that resolution is already
// downloaded; or the custom-size row.
class DownloadMenuRow final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int PaddingX = 12;
    static constexpr int PaddingY = 8;
    static constexpr qreal CornerRadius = 8;
    static constexpr qreal TextSize = 14;
    static constexpr qreal CheckSize = 12;
    static constexpr qreal HighlightOpacity = 0.15;

    DownloadMenuRow(const QString& label, const QString& key, QWidget* parent = nullptr);

    QString key() const { return m_key; }
    bool isDownloaded() const { return m_downloaded; }
    void setDownloaded(bool downloaded);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    QSize sizeHint() const override;

signals:
    void hoverChanged(bool hovering);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_key;
    bool m_downloaded = false;
    bool m_highlighted = false;
};

} // namespace muralis
