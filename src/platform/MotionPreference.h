#pragma once

namespace muralis {

// Whether the person asked their desktop for less animation (GNOME's "Animations"
// switch off, KDE's animation speed at "Instant").
class MotionPreference {
public:
    virtual ~MotionPreference() = default;

    // True when the desktop asks for still pictures over moving ones; false when it
    // does not, and when it cannot be read.
    virtual bool reducesMotion() const = 0;
};

} // namespace muralis
