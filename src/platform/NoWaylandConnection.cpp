#include "platform/WaylandConnection.h"

namespace muralis {

// Built without libwayland-client or the protocol files: no connection is made.
std::unique_ptr<WaylandConnection> WaylandConnection::open(QString* why)
{
    if (why)
        *why = QStringLiteral("this build has no Wayland support");
    return nullptr;
}

} // namespace muralis
