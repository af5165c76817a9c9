#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

namespace muralis {

// Plain text wrapped into at most `maxLines` lines at word boundaries (a word too
// long for a line is broken inside), the last line ending with an ellipsis when
// the text goes on; as tall as the lines it shows. The whole text is its tooltip
// when it is cut.
class ClampedText final : public QWidget {
    Q_OBJECT
public:
    ClampedText(const QString& text, const QFont& font, const QColor& color, int maxLines, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setAlignment(Qt::Alignment alignment);
    // The lines shown at `width`.
    QStringList lines(int width) const;
    QStringList shownLines() const { return lines(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();

    QString m_text;
    QColor m_color;
    int m_maxLines;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

} // namespace muralis
