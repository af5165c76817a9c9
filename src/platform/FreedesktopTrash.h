#pragma once

#include "platform/Trash.h"

namespace muralis {

// The desktop's Trash, shared with the file managers: the home Trash for files on
// the home folder's drive, else the drive's own ".Trash-<uid>" (or ".Trash/<uid>")
// folder, through GIO, so that each file's record (its ".trashinfo", with the
// original path percent-encoded) is the one file managers restore from.
class FreedesktopTrash final : public Trash {
public:
    std::optional<TrashRefusal> moveToTrash(const QString& path) override;
};

} // namespace muralis
