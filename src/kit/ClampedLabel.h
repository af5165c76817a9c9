#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

namespace muralis {

// Plain text (never rich text) wrapped at word boundaries to the width it is given
// (a word too long for a line is broken inside) and cut after a number of lines,
// the last one shown then ending with "…". Its height follows its width; the whole
// text is its tooltip while it is cut.
class ClampedLabel final : public QWidget {
    Q_OBJECT
public:
    ClampedLabel(const QString& text, const QFont& font, const QColor& color, int maximumLines,
                 Qt::Alignment alignment = Qt::AlignLeft, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return m_alignment; }
    int maximumLines() const { return m_maximumLines; }
    // The lines shown at `width`, each as drawn (the last one elided when cut).
    QStringList shownLines(int width) const;
    // The lines shown at the label's own width.
    QStringList shownLines() const { return shownLines(width()); }
    bool isCut(int width) const;

    // The lines `text` takes in `font` within `width`, at most `maximumLines` of
    // them, the last one ending with "…" when the text goes on (`cut` then true).
    // For texts painted by hand in the same way.
    static QStringList wrappedLines(const QString& text, const QFont& font, int width, int maximumLines,
                                    bool* cut = nullptr);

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
    int m_maximumLines;
    Qt::Alignment m_alignment;
};

} // namespace muralis
