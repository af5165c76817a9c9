#pragma once

class QWindow;

namespace muralis {

// Brings a window of the program to the user: onto the workspace they look at, in
// front, with the focus. A plain request to activate a window is not enough once
// it sits on another workspace: each desktop has its own way, and its own rules
// against windows that take the focus by themselves.
class WindowActivation {
public:
    virtual ~WindowActivation() = default;

    // `window` is shown already. Main thread only.
    virtual void bringToUser(QWindow* window) = 0;
};

} // namespace muralis
