/*
 * Measures and draws text clamped to a few lines; height and draw both take their lines from
 * ClampedLabel::wrappedLines, so they agree.
 */
#include "screens/library/LibraryText.h"

#include "kit/ClampedLabel.h"

#include <QFontMetricsF>
#include <QPainter>

namespace muralis::LibraryText {

QStringList lines(const QString& text, const QFont& font, qreal width, int maxLines)
{
    // The width is truncated to whole pixels before wrapping.
    return ClampedLabel::wrappedLines(text, font, int(width), maxLines);
}

qreal height(const QString& text, const QFont& font, qreal width, int maxLines)
{
    // Empty text still takes one line: with a line spacing of 16, one line gives 16 and three give
    // 48.
    const qsizetype count = std::max<qsizetype>(1, lines(text, font, width, maxLines).size());
    return QFontMetricsF(font).lineSpacing() * count;
}

void draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, int maxLines,
          Qt::Alignment alignment)
{
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    qreal top = rect.top();
    for (const QString& line : lines(text, font, rect.width(), maxLines)) {
        painter.drawText(QRectF(rect.left(), top, rect.width(), metrics.lineSpacing()),
                         alignment | Qt::AlignVCenter | Qt::TextSingleLine, line);
        top += metrics.lineSpacing();
    }
}

} // namespace muralis::LibraryText
