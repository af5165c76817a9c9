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

    // The real one: an XDG autostart entry.
    static LoginItems& shared();

    virtual bool isEnabled() const = 0;
    // Registers or removes the program; changes nothing when it is already so.
    // Returns the error text on failure.
    virtual std::optional<QString> setEnabled(bool enabled) = 0;
};

} // namespace muralis
