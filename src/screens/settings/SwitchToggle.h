#pragma once

#include <QAbstractButton>
#include <QPointer>

class QVariantAnimation;

namespace muralis {

// An on/off switch: a pill track, in the accent colour while on, with a white knob
// that slides to the on side. It is a checkable button: toggled(bool) tells a
// change by the user or by setChecked.
class SwitchToggle final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int TrackWidth = 38;
    static constexpr int TrackHeight = 22;
    static constexpr int SlideMs = 200;

    explicit SwitchToggle(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {TrackWidth, TrackHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_position = 0.0; // 0: off, 1: on, animated
    QPointer<QVariantAnimation> m_animation;
};

} // namespace muralis
