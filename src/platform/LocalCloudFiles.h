#pragma once

#include "platform/CloudFiles.h"

namespace muralis {

// No cloud provider: a file that exists is local, a missing one has no status, and
// nothing can be fetched.
class LocalCloudFiles final : public CloudFiles {
public:
    std::optional<bool> isCloudItem(const QString& path) const override;
    std::optional<QString> startDownloading(const QString& path) override;
};

} // namespace muralis
