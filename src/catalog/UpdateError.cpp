/*
 * Maps each UpdateError to a fixed log name and to the string-table key of its description, one
 * switch per mapping.
 */
#include "catalog/UpdateError.h"

namespace muralis {

QString updateErrorName(UpdateError error)
{
    switch (error) {
    case UpdateError::invalidURL:
        return QStringLiteral("invalidURL");
    case UpdateError::networkError:
        return QStringLiteral("networkError");
    case UpdateError::parseError:
        return QStringLiteral("parseError");
    case UpdateError::timeout:
        return QStringLiteral("timeout");
    }
    // Reached only for a value outside the four enumerators, such as one cast from an integer; the
    // caller then gets an empty string.
    return {};
}

QString updateErrorTextKey(UpdateError error)
{
    switch (error) {
    case UpdateError::invalidURL:
        return QStringLiteral("invalid_update_url");
    case UpdateError::networkError:
        return QStringLiteral("network_connection_error");
    case UpdateError::parseError:
        return QStringLiteral("parse_update_info_failed");
    case UpdateError::timeout:
        return QStringLiteral("request_timeout_check_network");
    }
    return {};
}

} // namespace muralis
