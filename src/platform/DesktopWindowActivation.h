#pragma once

#include "platform/WindowActivation.h"

#include <QString>

namespace muralis {

// The desktop's own ways to bring a window to the user:
// - X11: the window manager moves the window to the current desktop
//   (_NET_WM_DESKTOP) and activates it (_NET_ACTIVE_WINDOW), both asked as a pager
//   asks, since the user asked for it; with a launcher's start-up id, at the time
//   it carries, and the launcher's start-up feedback is ended ("remove");
// - sway: its IPC moves the window to the workspace the user looks at and focuses it;
// - Wayland: an xdg-activation token the window is activated with, which the
//   compositor honours as its rules say (GNOME and Plasma focus the window, sway by
//   default marks it urgent): the launcher's when one was handed over, else one
//   the program asks for itself. A launcher that set only a start-up id (GLib
//   before 2.76, as on Debian 12's GNOME) hands that over, and mutter takes it as
//   the token; using it ends the launcher's busy feedback.
class DesktopWindowActivation final : public WindowActivation {
public:
    explicit DesktopWindowActivation(QString swaySocket = qEnvironmentVariable("SWAYSOCK"))
        : m_swaySocket(std::move(swaySocket))
    {}

    void bringToUser(QWindow* window, const LaunchToken& token) override;

private:
    void bringOnX11(QWindow* window, const QString& startupId);
    // false when sway could not be asked or does not show the window.
    bool bringOnSway(QWindow* window);
    void activateOnWayland(QWindow* window, const QString& launcherToken);

    QString m_swaySocket;
};

} // namespace muralis
