#pragma once

#include <QString>

#include <optional>

namespace muralis {

// What a launcher hands the program it starts, for the program's window to take the
// focus with: Wayland's xdg-activation token (XDG_ACTIVATION_TOKEN) and the X11
// start-up notification id (DESKTOP_STARTUP_ID). A start that finds the program
// running hands them to the running copy, whose window then comes forward as the
// launcher asked. Both are opaque to us and taken as desktops send them (GNOME's
// start-up ids hold spaces: "gnome-shell/Muralis Dynamic Wallpaper/4600-6-vm_TIME3824820"),
// bounded in length; one that holds a control character counts as none.
struct LaunchToken {
    static constexpr qsizetype MaximumLength = 512;

    QString activationToken;
    QString startupId;

    bool isEmpty() const { return activationToken.isEmpty() && startupId.isEmpty(); }
    // The token a Wayland window is activated with: the activation token, else the
    // start-up id, which launchers that set only DESKTOP_STARTUP_ID (GLib before 2.76)
    // get from the compositor as an activation token too (mutter accepts either).
    QString waylandToken() const { return activationToken.isEmpty() ? startupId : activationToken; }
    bool operator==(const LaunchToken&) const = default;

    // This process's own, from its environment. Read it before the application
    // object is made: Qt takes DESKTOP_STARTUP_ID out of the environment.
    static LaunchToken fromEnvironment();
    // `text` when it is a well-formed token (not blank, no control character, not
    // overlong), else empty.
    static QString checked(const QString& text);
    // The X server time a start-up id carries ("..._TIME<number>" at its end).
    static std::optional<quint32> startupTime(const QString& startupId);
};

} // namespace muralis
