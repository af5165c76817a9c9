#include "kit/ClampedLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace muralis {

namespace {
constexpr int kWidestHint = 600; // the widest a long text asks to be
const QChar kEllipsis(0x2026);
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
    QStringList result;
    if (cut)
        *cut = false;
    if (text.isEmpty() || width <= 0 || maximumLines <= 0)
        return result;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QPair<int, int>> ranges;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ranges.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    const QFontMetrics metrics(font);
    const bool goesOn = ranges.size() > maximumLines;
    for (int i = 0; i < ranges.size() && i < maximumLines; ++i) {
        if (goesOn && i == maximumLines - 1) {
            // The rest of the text on one line, ending with an ellipsis.
            const QString rest = text.mid(ranges.at(i).first).simplified();
            QString shown = metrics.elidedText(rest, Qt::ElideRight, width);
            if (!shown.endsWith(kEllipsis)) {
                const int room = width - metrics.horizontalAdvance(kEllipsis);
                shown = metrics.elidedText(rest, Qt::ElideRight, room);
                if (shown.endsWith(kEllipsis))
                    shown.chop(1);
                shown = shown.trimmed() + kEllipsis;
            }
            result.append(shown);
        } else {
            result.append(text.mid(ranges.at(i).first, ranges.at(i).second).trimmed());
        }
    }
    if (cut)
        *cut = goesOn;
    return result;
}

QStringList ClampedLabel::shownLines(int width) const
{
    return wrappedLines(m_text, font(), width, m_maximumLines);
}

bool ClampedLabel::isCut(int width) const
{
    bool cut = false;
    wrappedLines(m_text, font(), width, m_maximumLines, &cut);
    return cut;
}

int ClampedLabel::heightForWidth(int width) const
{
    const QFontMetrics metrics(font());
    const int lines = std::max<int>(1, int(shownLines(width).size()));
    return lines * metrics.lineSpacing();
}

QSize ClampedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    int natural = 0;
    for (const QString& line : m_text.split(QLatin1Char('\n')))
        natural = std::max(natural, metrics.horizontalAdvance(line));
    const int width = std::min(natural + 1, kWidestHint);
    return {width, heightForWidth(width)};
}

QSize ClampedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("W…")), metrics.lineSpacing()};
}

void ClampedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_color);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const QStringList lines = shownLines(width());
    const int total = int(lines.size()) * metrics.lineSpacing();
    // Centred as a block when the label is taller than its lines.
    int y = (m_alignment & Qt::AlignVCenter) ? std::max(0, (height() - total) / 2) : 0;
    for (const QString& line : lines) {
        painter.drawText(QRect(0, y, width(), metrics.lineSpacing()),
                         int(m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
}

void ClampedLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateToolTip();
}

void ClampedLabel::updateToolTip()
{
    setToolTip(isCut(width()) ? m_text : QString());
}

} // namespace muralis
