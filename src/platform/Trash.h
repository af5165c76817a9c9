#pragma once

#include <QString>

#include <optional>

namespace muralis {

// Why a file did not go to the Trash.
struct TrashRefusal {
    // The file's drive has no Trash and none can be made there: only deleting it for
    // good would remove it. Otherwise something else failed (the Trash cannot be
    // written, the file cannot be moved) and deleting it for good is not the answer.
    bool noTrashOnDrive = false;
    QString reason; // the system's words
    bool operator==(const TrashRefusal&) const = default;
};

// The desktop's Trash, where a file the user deletes goes so that it can be
// restored.
class Trash {
public:
    virtual ~Trash() = default;

    // Moves the file (or link) at `path` into the Trash; why, when it cannot go
    // there, in which case the file stays where it was. Main thread.
    virtual std::optional<TrashRefusal> moveToTrash(const QString& path) = 0;
};

} // namespace muralis
