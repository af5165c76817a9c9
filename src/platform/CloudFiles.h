#pragma once

#include <QString>

#include <optional>

namespace muralis {

// Files that a cloud provider keeps for the user: whether a file belongs to one
// (whether or not its data is on this computer yet), and fetching one that is not.
class CloudFiles {
public:
    virtual ~CloudFiles() = default;

    // Whether the provider keeps the file at `path`; nothing when that cannot be
    // read (for example when nothing stands at the path). Any thread.
    virtual std::optional<bool> isCloudItem(const QString& path) const = 0;
    // Asks the provider to bring the file's data to this computer and returns at
    // once; the reason when the provider refuses. Main thread.
    virtual std::optional<QString> startDownloading(const QString& path) = 0;
};

} // namespace muralis
