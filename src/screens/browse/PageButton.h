#pragma once

#include "kit/HoverButton.h"

#include <functional>

namespace muralis {

// One button of the pagination bar: a page number (active for the current page)
// or a navigation button (never active). Follows the pointer with its own hover flag.
class PageButton final : public HoverButton {
    Q_OBJECT
public:
    static constexpr qreal TextSize = 12;
    static constexpr int PaddingX = 12;
    static constexpr int PaddingY = 8;
    static constexpr qreal CornerRadius = 10;
    static constexpr qreal HoverScale = 1.08;
    static constexpr int HoverMs = 200;
    // Room around the label for the hover scale and the shadow; the bar's own
    // spacing is reduced by the same amount, so buttons still sit 8 apart.
    static constexpr int MarginX = 4;
    static constexpr int MarginTop = 3;
    static constexpr int MarginBottom = 7;

    PageButton(const QString& title, bool isActive, std::function<void()> action, QWidget* parent = nullptr);

    bool isActive() const { return m_active; }
    using HoverButton::setHovered;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_active;
};

} // namespace muralis
