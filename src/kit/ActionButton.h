#pragma once

#include "kit/PillButton.h"

#include <QColor>

#include <functional>

namespace muralis {

// A small tinted pill with a symbol and a title in white, for the card's hover
// bar (download, favourite). Grows a little under the pointer.
class ActionButton final : public PillButton {
    Q_OBJECT
public:
    static constexpr qreal SymbolSize = 12;
    static constexpr qreal TextSize = 12;
    static constexpr int Spacing = 6;
    static constexpr int PaddingX = 12;
    static constexpr int CompactPaddingX = 8;
    static constexpr int PaddingY = 8;
    static constexpr qreal CornerRadius = 12;
    static constexpr qreal HoverScale = 1.08;
    // Room around the pill for the hover scale and the shadow.
    static constexpr int Margin = 4;

    ActionButton(const QString& icon, const QString& title, const QColor& backgroundColor, std::function<void()> action,
                 QWidget* parent = nullptr);

    // The favourite button changes its look in place.
    void setLook(const QString& icon, const QString& title, const QColor& backgroundColor);
    QString icon() const { return m_icon; }
    QColor backgroundColor() const { return m_color; }
    using HoverButton::setHovered;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The pill's background, shared with the set-as-wallpaper pill.
    static void paintPill(QPainter& painter, const QRectF& pill, const QColor& tint, double hover, qreal shadowRadius,
                          qreal hoverShadowRadius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    QColor m_color;
};

} // namespace muralis
