/*
 * Lays out text with QTextLayout at a given width and keeps at most m_maxLines lines, eliding the
 * last one. lines() is the single source for the height-for-width hint, for painting and for the
 * tooltip, so all three agree on what is shown. Changing the text refreshes geometry, tooltip and
 * paint; resizing refreshes the tooltip.
 */
#include "screens/settings/ClampedText.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace muralis {

namespace {
// The width the size hint assumes, so long text asks for its wrapped height at this width instead
// of one very wide line.
constexpr int kWidestHint = 600;
} // namespace

ClampedText::ClampedText(const QString& text, const QFont& font, const QColor& color, int maxLines, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color)
    , m_maxLines(std::max(1, maxLines))
{
    setFont(font);
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    updateToolTip();
    update();
}

void ClampedText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QStringList ClampedText::lines(int width) const
{
    QStringList result;
    // Empty text or no width gives no lines at all; heightForWidth still reserves one line.
    if (m_text.isEmpty() || width <= 0)
        return result;
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Example: with maxLines 3, the line laid out after two lines are already in the result is
        // the last one. If any text remains past it, the whole rest is elided into that line
        // instead of wrapping further.
        const bool last = result.size() == m_maxLines - 1;
        const bool more = line.textStart() + line.textLength() < m_text.size();
        if (last && more) {
            // The last line takes the rest of the text, cut at its end.
            result << fontMetrics().elidedText(m_text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        result << m_text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return result;
}

int ClampedText::heightForWidth(int width) const
{
    // One line's spacing per shown line, with at least one. For example, 2 lines at 18 px spacing
    // give 36.
    return int(std::max<qsizetype>(1, lines(width).size())) * fontMetrics().lineSpacing();
}

QSize ClampedText::sizeHint() const
{
    // The text's single-line advance plus one pixel, capped at kWidestHint, with the height the
    // lines need at that cap.
    return {std::min(fontMetrics().horizontalAdvance(m_text) + 1, kWidestHint), heightForWidth(kWidestHint)};
}

QSize ClampedText::minimumSizeHint() const
{
    // A zero minimum width lets layouts squeeze the widget; the height still keeps one line.
    return {0, fontMetrics().lineSpacing()};
}

void ClampedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_color);
    const QStringList shown = shownLines();
    const int lineHeight = fontMetrics().lineSpacing();
    // Centred as a block when the widget is taller than its lines.
    int y = (m_alignment & Qt::AlignVCenter) ? std::max(0, (height() - int(shown.size()) * lineHeight) / 2) : 0;
    for (const QString& line : shown) {
        painter.drawText(QRect(0, y, width(), lineHeight), Qt::AlignVCenter | (m_alignment & Qt::AlignHorizontal_Mask),
                         line);
        y += lineHeight;
    }
}

void ClampedText::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateToolTip();
}

void ClampedText::updateToolTip()
{
    const QStringList shown = shownLines();
    // Counts as cut only when the last shown line ends in an ellipsis and the simplified full text
    // does not itself end with that line. Otherwise the tooltip is cleared.
    const bool cut = !shown.isEmpty() && shown.last().endsWith(QChar(0x2026))
                     && !m_text.simplified().endsWith(shown.last());
    setToolTip(cut ? m_text : QString());
}

} // namespace muralis
