#include "screens/library/LibraryText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace muralis::LibraryText {

QStringList lines(const QString& text, const QFont& font, qreal width, int maxLines)
{
    QStringList result;
    if (text.isEmpty() || maxLines <= 0)
        return result;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max<qreal>(1, width));
        if (result.size() == maxLines - 1) {
            // The last line shown takes the rest of the text, cut to fit.
            const QString rest = text.mid(line.textStart());
            result << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        result << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return result;
}

qreal height(const QString& text, const QFont& font, qreal width, int maxLines)
{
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
