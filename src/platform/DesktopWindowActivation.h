#pragma once

#include "platform/WindowActivation.h"

#include <QString>

namespace muralis {

// The desktop's own ways to bring a window to the user:
// - X11: the window manager moves the window to the current desktop
//   (_NET_WM_DESKTOP) and activates it (_NET_ACTIVE_WINDOW), both asked as a pager
//   asks, since the user asked for it;
// - sway: its IPC moves the window to the workspace the user looks at and focuses it;
// - Wayland: an xdg-activation token the window is activated with, which the
//   compositor honours as its rules say (GNOME and Plasma focus the window, sway by
//   default marks it urgent).
class DesktopWindowActivation final : public WindowActivation {
public:
    explicit DesktopWindowActivation(QString swaySocket = qEnvironmentVariable("SWAYSOCK"))
        : m_swaySocket(std::move(swaySocket))
    {}

    void bringToUser(QWindow* window) override;

private:
    void bringOnX11(QWindow* window);
    // false when sway could not be asked or does not show the window.
    bool bringOnSway(QWindow* window);
    void activateOnWayland(QWindow* window);

    QString m_swaySocket;
};

} // namespace muralis
