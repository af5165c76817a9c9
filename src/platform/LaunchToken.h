#pragma once

#include <QString>

#include <optional>

namespace muralis {

// What a launcher hands the program it starts, for the program's window to take the
// focus with: Wayland's xdg-activation token (XDG_ACTIVATION_TOKEN) and the X11
// start-up notification id (DESKTOP_STARTUP_ID). A start that finds the program
// running hands them to the running copy, whose window then comes forward as the
// launcher asked. Both are opaque to us: printable ASCII without blanks, bounded in
// length; anything else counts as none.
struct LaunchToken {
    static constexpr qsizetype MaximumLength = 512;

    QString activationToken;
    QString startupId;

    bool isEmpty() const { return activationToken.isEmpty() && startupId.isEmpty(); }
    bool operator==(const LaunchToken&) const = default;

    // This process's own, from its environment. Read it before the application
    // object is made: Qt takes DESKTOP_STARTUP_ID out of the environment.
    static LaunchToken fromEnvironment();
    // `text` when it is a well-formed token, else empty.
    static QString checked(const QString& text);
    // The X server time a start-up id carries ("..._TIME<number>" at its end).
    static std::optional<quint32> startupTime(const QString& startupId);
};

} // namespace muralis
