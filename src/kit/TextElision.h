#pragma once

#include <QFontMetricsF>
#include <QString>

namespace muralis {

// `text` as it fits in `width`: whole when it fits, else cut with an ellipsis after
// the last word that fits, where the language's line breaking allows a break (Thai
// and Japanese write no spaces between words), else after the last whole character
// (a letter with its marks) that fits.
QString elidedAtBoundary(const QString& text, const QFontMetricsF& metrics, qreal width);

} // namespace muralis
