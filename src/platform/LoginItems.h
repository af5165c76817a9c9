#pragma once

#include <QString>

#include <optional>

namespace muralis {

// Whether the program starts when the user logs in.
class LoginItems {
public:
    // The argument the program is given when the session starts it at login.
    static inline const QString LaunchedAtLoginArgument = QStringLiteral("-launched-at-login");

    virtual ~LoginItems() = default;

    // Whether the program starts at login: an entry is there and the program it
    // starts still exists.
    virtual bool isEnabled() const = 0;
    // An entry is there, but the program it starts no longer exists (a build folder
    // removed, a program moved): logging in starts nothing.
    virtual bool isBroken() const = 0;
    // Registers or removes the program; changes nothing when it is already so.
    // Returns the error text on failure.
    virtual std::optional<QString> setEnabled(bool enabled) = 0;
};

} // namespace muralis
