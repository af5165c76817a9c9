#pragma once

namespace muralis {

// Whether the application presents itself as a regular windowed application
// (foreground mode) or lives only in the status area (background mode).
//
// Linux has no Dock and no application-wide menu bar: the policy is kept, and the
// main window's own showing and hiding is what the user sees of a switch.
class ActivationPolicy {
public:
    enum class Mode {
        regular,   // foreground: the main window may be shown
        accessory, // background: only the status item
    };

    virtual ~ActivationPolicy() = default;

    virtual void setActivationPolicy(Mode mode) = 0;
    virtual Mode activationPolicy() const = 0;
};

} // namespace muralis
