#pragma once

#include "kit/HoverButton.h"

#include <QColor>

namespace muralis {

// Use for the Cancel and Delete buttons of a delete confirmation: a 120 by 44
// rounded button in one of its looks that grows a little and shifts its colours
// under the pointer.
class DeleteDialogButton final : public HoverButton {
    Q_OBJECT
public:
    static constexpr int Width = 120;
    static constexpr int Height = 44;
    static constexpr qreal CornerRadius = 12;
    static constexpr qreal HoverScale = 1.05;
    static constexpr qreal TextSize = 15;
    static constexpr int HoverMs = 200;

    // The body's colours at rest and hovered (clear: none), and the text's.
    struct Look {
        QColor fill;
        QColor hoveredFill;
        QColor rim = Qt::transparent;
        QColor hoveredRim = Qt::transparent;
        QColor text;
    };
    // Cancel on nothing: clear, a grey wash under the pointer.
    static Look plainCancelLook();
    // Cancel on a frosted body with a grey rim that fade a little under the pointer.
    static Look frostedCancelLook();
    // Delete: white on the platform red, which fades a little under the pointer.
    static Look deleteLook();

    DeleteDialogButton(const Look& look, const QString& label, QWidget* parent = nullptr);

    const Look& look() const { return m_look; }
    QSize sizeHint() const override { return QSize(Width, Height); }
    // By default the hover follows the pointer; a caller that keeps it turns that off.
    void setFollowsPointer(bool follows) { m_followsPointer = follows; }
    using HoverButton::setHovered;

protected:
    void paintEvent(QPaintEvent* event) override;
    void pointerHoverChanged(bool inside) override;

private:
    Look m_look;
    bool m_followsPointer = true;
};

} // namespace muralis
