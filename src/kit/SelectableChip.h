#pragma once

#include <QAbstractButton>
#include <QPointer>

#include <functional>

class QVariantAnimation;

namespace muralis {

// What every selectable rounded chip shares: its title in the chip font, the action
// run on a click, the selection the caller owns (animated for drawing; a screen
// reader hears a radio button and its checked state) and a size made of the title, the
// padding and the room kept around the capsule. Each kind of chip paints itself;
// the focus ring goes round the capsule.
class SelectableChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr qreal TextSize = 13;
    static constexpr int PaddingX = 16;
    static constexpr int PaddingY = 8;
    static constexpr qreal CornerRadius = 20;
    static constexpr int SelectionMs = 200;

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // `outerX`/`outerY`: room kept around the capsule on each side.
    SelectableChip(const QString& title, bool isSelected, std::function<void()> action, int outerX, int outerY,
                   QWidget* parent);

    // 0 (not selected) .. 1 (selected), animated.
    double selection() const { return m_selection; }
    // The capsule: the widget less the room around it.
    QRectF capsuleRect() const;
    // A click runs the action; the selection stays the caller's to change.
    void nextCheckState() override {}

private:
    bool m_selected;
    double m_selection;
    int m_outerX;
    int m_outerY;
    QPointer<QVariantAnimation> m_animation;
};

} // namespace muralis
