#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace muralis {

// Plain text wrapped into a few lines, the last one cut with an ellipsis.
namespace LibraryText {

// The height `text` takes in `font` within `width`, at most `maxLines` lines.
qreal height(const QString& text, const QFont& font, qreal width, int maxLines);
// Draws `text` from the top left of `rect`, at most `maxLines` lines, in the painter's pen.
void draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, int maxLines,
          Qt::Alignment alignment = Qt::AlignLeft);
// The lines `text` is drawn in.
QStringList lines(const QString& text, const QFont& font, qreal width, int maxLines);

} // namespace LibraryText

} // namespace muralis
