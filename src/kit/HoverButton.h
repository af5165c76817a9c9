#pragma once

#include <QAbstractButton>
#include <QEasingCurve>
#include <QPointer>

#include <functional>

class QVariantAnimation;

namespace muralis {

// What the buttons that follow the pointer share: the title in their font, a
// pointing hand, a fixed size, a stop of the Tab order (a click leaves the focus
// where it was), the action run on a click (or Space or Enter), and a hover flag
// animated into hover() with the button's own motion. Each kind paints itself; the
// focus ring goes around it. (The chips have the like base SelectableChip,
// animating their selection.)
class HoverButton : public QAbstractButton {
    Q_OBJECT
public:
    bool isHovered() const { return m_hovered; }

signals:
    // isHovered() changed.
    void hoveredChanged(bool hovered);

protected:
    struct HoverMotion {
        int durationMs;
        QEasingCurve curve;
    };

    HoverButton(const QString& title, const QFont& font, HoverMotion motion, std::function<void()> action,
                QWidget* parent);

    void setHovered(bool hovered);
    // 0 (not hovered) .. 1 (hovered), animated.
    double hover() const { return m_hover; }
    // The pointer came onto the button or left it; by default the hover follows it.
    virtual void pointerHoverChanged(bool inside) { setHovered(inside); }

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    HoverMotion m_motion;
    bool m_hovered = false;
    double m_hover = 0.0;
    QPointer<QVariantAnimation> m_animation;
};

} // namespace muralis
