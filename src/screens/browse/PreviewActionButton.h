#pragma once

#include "kit/HoverButton.h"

#include <QColor>

namespace muralis {

// A button of the preview sheet's action bar: a symbol and a text in white on a
// filled rounded rectangle with a light rim, a little larger under the pointer.
// The download button adds a chevron that turns over while its menu is open.
class PreviewActionButton final : public HoverButton {
    Q_OBJECT
public:
    static constexpr qreal SymbolSize = 16;
    static constexpr qreal TextSize = 14;
    static constexpr qreal ChevronSize = 12;
    static constexpr int Spacing = 8;
    static constexpr int PaddingX = 20;
    static constexpr int PaddingY = 12;
    static constexpr qreal CornerRadius = 12;
    static constexpr qreal HoverScale = 1.05;
    static constexpr qreal RimOpacity = 0.2;
    // Room around the button for its hover growth.
    static constexpr int Margin = 4;

    using HoverButton::HoverMotion;

    struct Look {
        QString symbol;
        QString text;
        QColor fill;
    };

    PreviewActionButton(const Look& look, bool withChevron, HoverMotion motion, std::function<void()> action,
                        QWidget* parent = nullptr);

    void setLook(const Look& look);
    const Look& look() const { return m_look; }
    // Who keeps the hover flag: by default the button follows the pointer; with a
    // handler, the pointer goes to it and the owner calls setHovered.
    void setPointerHandler(std::function<void(bool inside)> handler) { m_pointerHandler = std::move(handler); }
    // What a click on the chevron does instead of the button's action (the download
    // button's menu opens there); without one the chevron is part of the button.
    void setChevronAction(std::function<void()> action) { m_chevronAction = std::move(action); }
    // The part of the button that a click on the chevron lands in; empty without one.
    QRect chevronArea() const;
    using HoverButton::setHovered;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void pointerHoverChanged(bool inside) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Look m_look;
    bool m_withChevron;
    std::function<void(bool)> m_pointerHandler;
    std::function<void()> m_chevronAction;
};

} // namespace muralis
