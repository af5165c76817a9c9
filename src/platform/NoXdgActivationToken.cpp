#include "platform/XdgActivationToken.h"

namespace muralis {

// Built without libwayland-client or the protocol files.
QString requestXdgActivationToken(const QString&)
{
    return {};
}

} // namespace muralis
