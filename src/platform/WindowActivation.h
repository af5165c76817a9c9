#pragma once

#include "platform/LaunchToken.h"

class QWindow;

namespace muralis {

// Brings a window of the program to the user: onto the workspace they look at, in
// front, with the focus. A plain request to activate a window is not enough once
// it sits on another workspace: each desktop has its own way, and its own rules
// against windows that take the focus by themselves.
class WindowActivation {
public:
    virtual ~WindowActivation() = default;

    // `window` is shown already. `token` is what the launcher of a start by the
    // user handed over (may be empty): the desktop lets a window it was given for
    // take the focus. Main thread only.
    virtual void bringToUser(QWindow* window, const LaunchToken& token) = 0;
};

} // namespace muralis
