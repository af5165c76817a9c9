#pragma once

#include "platform/Trash.h"

namespace muralis {

// The desktop's Trash, shared with the file managers: the home Trash for files on
// the home folder's drive, else the drive's own ".Trash-<uid>" (or ".Trash/<uid>")
// folder, through QFile::moveToTrash.
class FreedesktopTrash final : public Trash {
public:
    std::optional<QString> moveToTrash(const QString& path) override;
};

} // namespace muralis
