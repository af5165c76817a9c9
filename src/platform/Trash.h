#pragma once

#include <QString>

#include <optional>

namespace muralis {

// The desktop's Trash, where a file the user deletes goes so that it can be
// restored.
class Trash {
public:
    virtual ~Trash() = default;

    // The real one: the freedesktop.org Trash of the file's drive.
    static Trash& shared();

    // Moves the file (or link) at `path` into the Trash; the reason when it cannot
    // go there (the drive has no Trash and none can be made, say), in which case
    // the file stays where it was. Main thread.
    virtual std::optional<QString> moveToTrash(const QString& path) = 0;
};

} // namespace muralis
