#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QStringList>
#include <QWidget>

namespace muralis {

// Plain text (never rich text) wrapped to the width it is given where the language
// allows a line to end (between words, after a hyphen, between two Chinese
// characters; never inside a word), and cut after a number of lines, the last one
// shown then ending with "…". A word wider than the label is drawn in a smaller
// font, down to SmallestScale of the label's own, so it shows whole; only a word too
// wide even then is cut with "…". Its height follows its width; the whole text is
// its tooltip while it is cut.
class ClampedLabel final : public QWidget {
    Q_OBJECT
public:
    // The smallest a font shrinks to for a word to fit.
    static constexpr qreal SmallestScale = 0.8;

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
    // Where in the text each line shown at `width` starts.
    QList<int> lineStarts(int width) const;
    // The font the text is drawn in at `width`: the label's own, or smaller where a
    // word would not fit in it.
    QFont shownFont(int width) const;
    // Whether the text does not show whole at `width`, in any font it may take.
    bool isCut(int width) const;
    // Whether the text shows whole at `width` in the label's own font.
    bool fitsAt(int width) const;

    // The lines `text` takes in `font` within `width`, at most `maximumLines` of
    // them, the last one ending with "…" when the text goes on (`cut` then true).
    // Lines end only where the language allows; a word wider than `width` is cut
    // with "…" on its line. For texts painted by hand in the same way.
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
    // The text laid out at a width, in the font it takes there.
    struct Shown {
        QFont font;
        QStringList lines;
        QList<int> starts;
        bool cut = false;
    };
    Shown shownAt(int width) const;
    void updateToolTip();

    QString m_text;
    QColor m_color;
    int m_maximumLines;
    Qt::Alignment m_alignment;
};

} // namespace muralis
