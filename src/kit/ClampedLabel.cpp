/*
 * Paints text limited to a maximum number of lines, wrapped between words by QTextLayout. layOut
 * keeps the first maximumLines lines; if more would follow, the last kept line becomes the elided
 * rest of the text. Any line still too wide, because of one long word, is elided and marked as
 * overflowing. shownAt retries with a font shrunk in 5% steps down to SmallestScale while a word
 * overflows. heightForWidth, paintEvent and the tooltip all go through shownAt, so the measured
 * size and the painted text agree. The full text becomes the tooltip only when something is cut at
 * the current width.
 */
#include "kit/ClampedLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace muralis {

namespace {
// sizeHint asks for at most this width; longer text wraps instead.
constexpr int kWidestHint = 600; // the widest a long text asks to be
constexpr qreal kScaleStep = 0.05;
const QChar kEllipsis(0x2026);

// `text` laid out in lines of `width`, ending only where the language allows.
struct Lines {
    QStringList lines;
    QList<int> starts;
    bool cut = false;       // lines left out, or a word cut
    bool overflows = false; // a word is wider than a line
};

// `text` ending with "…" within `width`.
QString elided(const QString& text, const QFontMetrics& metrics, int width)
{
    // elidedText returns the text unchanged when it fits. The ellipsis is then forced: Qt elides
    // into the width minus an ellipsis, any ellipsis Qt added is dropped, and the result is
    // trimmed and given one ellipsis. This way a rest of text that happens to fit still shows that
    // more was cut.
    QString shown = metrics.elidedText(text, Qt::ElideRight, width);
    if (!shown.endsWith(kEllipsis)) {
        const int room = width - metrics.horizontalAdvance(kEllipsis);
        shown = metrics.elidedText(text, Qt::ElideRight, room);
        if (shown.endsWith(kEllipsis))
            shown.chop(1);
        shown = shown.trimmed() + kEllipsis;
    }
    return shown;
}

Lines layOut(const QString& text, const QFont& font, int width, int maximumLines)
{
    Lines result;
    // Empty text, a width of zero or less, or no lines gives no lines, with nothing marked cut.
    if (text.isEmpty() || width <= 0 || maximumLines <= 0)
        return result;
    QTextLayout layout(text, font);
    QTextOption option;
    // Between words only: a word wider than the line stays whole and overflows it.
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QPair<int, int>> ranges;
    // Every line is laid out, not only those kept, so the count tells whether the text goes on
    // past the limit.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ranges.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    const QFontMetrics metrics(font);
    const bool goesOn = ranges.size() > maximumLines;
    for (int i = 0; i < ranges.size() && i < maximumLines; ++i) {
        const int start = ranges.at(i).first;
        result.starts.append(start);
        if (goesOn && i == maximumLines - 1) {
            // The rest of the text on one line, ending with an ellipsis.
            result.lines.append(elided(text.mid(start).simplified(), metrics, width));
            continue;
        }
        // Trimmed, so the space left at a wrap point takes no width.
        const QString line = text.mid(start, ranges.at(i).second).trimmed();
        if (metrics.horizontalAdvance(line) > width) {
            result.overflows = true;
            result.lines.append(elided(line, metrics, width));
        } else {
            result.lines.append(line);
        }
    }
    result.cut = goesOn || result.overflows;
    return result;
}

QFont scaled(const QFont& font, qreal scale)
{
    QFont smaller = font;
    // A pixel-sized font stays pixel-sized and never goes below 1: 13 px at 0.9 gives 11.7, which
    // rounds to 12.
    if (font.pixelSize() > 0)
        smaller.setPixelSize(std::max(1, qRound(font.pixelSize() * scale)));
    else
        smaller.setPointSizeF(font.pointSizeF() * scale);
    return smaller;
}
} // namespace

ClampedLabel::ClampedLabel(const QString& text, const QFont& font, const QColor& color, int maximumLines,
                           Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color)
    , m_maximumLines(std::max(1, maximumLines))
    , m_alignment(alignment)
{
    setFont(font);
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets layouts give the label the height of its wrapped lines at the width
    // they assign.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    updateToolTip();
    update();
}

void ClampedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QStringList ClampedLabel::wrappedLines(const QString& text, const QFont& font, int width, int maximumLines, bool* cut)
{
    const Lines laid = layOut(text, font, width, maximumLines);
    if (cut)
        *cut = laid.cut;
    return laid.lines;
}

ClampedLabel::Shown ClampedLabel::shownAt(int width) const
{
    Lines laid = layOut(m_text, font(), width, m_maximumLines);
    QFont shownFont = font();
    // A word wider than the label: a smaller font, as little smaller as it takes.
    for (qreal scale = 1.0 - kScaleStep; laid.overflows && scale >= SmallestScale - 1e-9; scale -= kScaleStep) {
        shownFont = scaled(font(), scale);
        laid = layOut(m_text, shownFont, width, m_maximumLines);
    }
    return {shownFont, laid.lines, laid.starts, laid.cut};
}

QStringList ClampedLabel::shownLines(int width) const
{
    return shownAt(width).lines;
}

QList<int> ClampedLabel::lineStarts(int width) const
{
    return shownAt(width).starts;
}

QFont ClampedLabel::shownFont(int width) const
{
    return shownAt(width).font;
}

bool ClampedLabel::isCut(int width) const
{
    return shownAt(width).cut;
}

bool ClampedLabel::fitsAt(int width) const
{
    // Measured at the label's own font without shrinking, so a word that only fits once the font
    // is smaller counts as not fitting.
    return !layOut(m_text, font(), width, m_maximumLines).cut;
}

int ClampedLabel::heightForWidth(int width) const
{
    const Shown shown = shownAt(width);
    // Empty text still reserves one line.
    const int lines = std::max<int>(1, int(shown.lines.size()));
    // However small the font a line took, the label keeps its own line height.
    return lines * std::max(QFontMetrics(font()).lineSpacing(), QFontMetrics(shown.font).lineSpacing());
}

QSize ClampedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    int natural = 0;
    // Measures each explicit line; the hint is one pixel wider than the widest, capped at
    // kWidestHint.
    for (const QString& line : m_text.split(QLatin1Char('\n')))
        natural = std::max(natural, metrics.horizontalAdvance(line));
    const int width = std::min(natural + 1, kWidestHint);
    return {width, heightForWidth(width)};
}

QSize ClampedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    // The narrowest useful size: one wide letter plus an ellipsis, on one line.
    return {metrics.horizontalAdvance(QStringLiteral("W…")), metrics.lineSpacing()};
}

void ClampedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_color);
    const Shown shown = shownAt(width());
    painter.setFont(shown.font);
    // The same line height heightForWidth uses, so the painted lines fill exactly the height that
    // was asked for.
    const int lineHeight = std::max(QFontMetrics(font()).lineSpacing(), QFontMetrics(shown.font).lineSpacing());
    const int total = int(shown.lines.size()) * lineHeight;
    // Centred as a block when the label is taller than its lines.
    int y = (m_alignment & Qt::AlignVCenter) ? std::max(0, (height() - total) / 2) : 0;
    for (const QString& line : shown.lines) {
        painter.drawText(QRect(0, y, width(), lineHeight),
                         int(m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

void ClampedLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateToolTip();
}

void ClampedLabel::updateToolTip()
{
    // Checked at the current width, so a resize can add or remove the tooltip.
    setToolTip(isCut(width()) ? m_text : QString());
}

} // namespace muralis
