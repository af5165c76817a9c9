#pragma once

#include <QString>

namespace muralis {

// A token of the Wayland compositor's xdg-activation (xdg_activation_v1), asked for
// on a short connection of its own, for the program to give one of its windows
// the focus with. Empty when the compositor offers no such thing, cannot be
// reached (WAYLAND_DISPLAY) or the build has no Wayland support. Main thread.
QString requestXdgActivationToken(const QString& appId);

} // namespace muralis
