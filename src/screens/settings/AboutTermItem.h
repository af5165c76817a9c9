#pragma once

#include <QColor>
#include <QWidget>

namespace muralis {

// One line of the about page's terms card: a coloured symbol and its text, which
// wraps as far as it needs.
class AboutTermItem final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Spacing = 12;
    static constexpr qreal SymbolSize = 16;
    static constexpr int SymbolFrameWidth = 20;
    static constexpr qreal TextSize = 14;

    AboutTermItem(const QString& icon, const QColor& color, const QString& text, QWidget* parent = nullptr);
};

} // namespace muralis
