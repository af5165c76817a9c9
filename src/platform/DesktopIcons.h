#pragma once

#include <QString>

namespace muralis {

// The desktop environment's own setting for showing the icons on the desktop
// (GNOME's and Nemo's keys, XFCE's desktop-icon style). Such settings apply live:
// writing one is all it takes, no process is restarted.
//
// Calls may block while an external tool runs (each has a time-out), so callers
// run them off the main thread. Implementations are thread-safe.
class DesktopIcons {
public:
    enum class Status {
        Done,        // the setting was read or written
        Failed,      // the desktop has the setting, but reading or writing it went wrong
        Unsupported, // this desktop has no icon setting we know of
    };

    struct Result {
        Status status = Status::Done;
        // For reads: whether the desktop shows its icons.
        bool visible = true;
        // The setting in use, for log lines (e.g. "gsettings org.nemo.desktop desktop-layout").
        QString setting;
        // What the tool printed, or what went wrong.
        QString detail;

        bool done() const { return status == Status::Done; }
    };

    virtual ~DesktopIcons() = default;

    virtual Result readVisible() = 0;
    virtual Result writeVisible(bool visible) = 0;
};

} // namespace muralis
