#pragma once

#include <QAbstractButton>
#include <QPointer>

class QVariantAnimation;

namespace muralis {

// An on/off switch: a capsule, accent-coloured when on, with a white knob that
// slides across. A click flips it and emits clicked(checked); setChecked() moves
// it without a click, so a caller can show a stored value without taking it for
// the user's choice.
class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Size { regular, small };

    static constexpr int KnobMs = 180;

    explicit ToggleSwitch(Size size = Size::regular, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QSizeF trackSize() const;

    Size m_size;
    double m_position = 0.0;   // 0 off .. 1 on, animated
    QPointer<QVariantAnimation> m_animation;
};

} // namespace muralis
