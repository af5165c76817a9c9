#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QString>
#include <QTextLayout>

#include <algorithm>
#include <utility>

namespace muralis::test {

// The text's letters from left to right as a right-to-left window shows them,
// leaving out the invisible direction marks. `direction` is the paragraph's: a
// painter in a right-to-left widget lays text out right to left, while a plain
// QLabel takes the direction of the text's first strong letter
// (Qt::LayoutDirectionAuto).
inline QString shownLeftToRight(const QString& text, Qt::LayoutDirection direction = Qt::RightToLeft)
{
    QTextLayout layout(text, QFont());
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(2000);
    layout.endLayout();
    QList<std::pair<qreal, QChar>> placed;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).category() == QChar::Other_Format)
            continue;
        for (const QGlyphRun& run : line.glyphRuns(int(i), 1))
            if (!run.positions().isEmpty())
                placed.append({run.positions().constFirst().x(), text.at(i)});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QString shown;
    for (const auto& [x, c] : placed)
        shown += c;
    return shown;
}

} // namespace muralis::test
