#pragma once

#include <QString>

namespace muralis {

// Why an update check failed, in this order.
enum class UpdateError { invalidURL, networkError, parseError, timeout };

// "invalidURL", "networkError", ... (for logs and the probe).
QString updateErrorName(UpdateError error);
// The string-table key of the error's description.
QString updateErrorTextKey(UpdateError error);

} // namespace muralis
