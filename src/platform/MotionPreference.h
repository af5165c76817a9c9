#pragma once

#include <QObject>

namespace muralis {

// Whether the person asked their desktop for less animation (GNOME's "Animations"
// switch off, KDE's animation speed at "Instant"), followed while the program runs.
class MotionPreference : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MotionPreference() override = default;

    // True when the desktop asks for still pictures over moving ones; false when it
    // does not, and when it cannot be read.
    virtual bool reducesMotion() const = 0;

signals:
    // The desktop's setting changed while the program runs.
    void reducesMotionChanged();
};

} // namespace muralis
