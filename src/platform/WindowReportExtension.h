#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace muralis {

// The desktop shell's extension that tells the program where windows are, where the
// shell lists them to nobody else (GNOME Shell): shipped with the program, turned on
// only with the person's consent.
class WindowReportExtension {
public:
    enum class State {
        answering,    // on and reporting: covered displays pause
        off,          // installed, not turned on
        notInstalled, // the shell does not know it
        onAfterLogin, // turned on, but the shell loads it only at the next login
        noShell,      // no shell answers the question
    };

    // How turning the extension on went: at once, from the next login on (the shell
    // found it only after it started), or not at all.
    struct TurnOnResult {
        bool afterLogin = false;
        std::optional<QString> error;
    };

    virtual ~WindowReportExtension() = default;

    // Finds the extension's state; `done` runs once, on the main thread.
    virtual void findState(std::function<void(State)> done) = 0;
    // Turns the extension on; `done` runs once, on the main thread.
    virtual void turnOn(std::function<void(TurnOnResult)> done) = 0;
};

} // namespace muralis
