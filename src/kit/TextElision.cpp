/*
 * Shortens text with an ellipsis: first at the last allowed line break that fits, then at the last
 * grapheme, else a lone ellipsis.
 */
#include "kit/TextElision.h"

#include <QTextBoundaryFinder>

namespace muralis {

namespace {

const QChar kEllipsis(0x2026);

// The longest start of `text` cut at a boundary of `type` that fits with the ellipsis.
QString longestFittingStart(const QString& text, const QFontMetricsF& metrics, qreal width,
                            QTextBoundaryFinder::BoundaryType type)
{
    QTextBoundaryFinder boundaries(type, text);
    QString best;
    // Boundaries at 0 and at the end are skipped: neither an empty start nor the whole text is a
    // candidate.
    for (qsizetype at = boundaries.toNextBoundary(); at > 0 && at < text.size(); at = boundaries.toNextBoundary()) {
        // Trimmed so a break after a space leaves no space before the ellipsis.
        const QString start = text.left(at).trimmed();
        if (start.isEmpty())
            continue;
        // Starts only grow, so the first one that overflows ends the search.
        if (metrics.horizontalAdvance(start + kEllipsis) > width)
            break;
        best = start + kEllipsis;
    }
    return best;
}

} // namespace

QString elidedAtBoundary(const QString& text, const QFontMetricsF& metrics, qreal width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString words = longestFittingStart(text, metrics, width, QTextBoundaryFinder::Line);
    if (!words.isEmpty())
        return words;
    const QString letters = longestFittingStart(text, metrics, width, QTextBoundaryFinder::Grapheme);
    return letters.isEmpty() ? QString(kEllipsis) : letters;
}

} // namespace muralis
