#pragma once

#include "base/FileNames.h"
#include "platform/Trash.h"

#include <QFile>
#include <QStringList>

#include <unistd.h>

namespace muralis {

// A Trash that takes a file away from its place and records it, or refuses as a
// drive without a Trash does (or as a Trash that cannot be written) and leaves the
// file where it is.
class FakeTrash final : public Trash {
public:
    std::optional<TrashRefusal> moveToTrash(const QString& path) override
    {
        requests.append(path);
        if (refuses)
            return TrashRefusal{true, QStringLiteral("No trash on this drive")};
        if (!failsWith.isEmpty())
            return TrashRefusal{false, failsWith};
        if (::unlink(FileNames::encodeName(path).constData()) != 0)
            return TrashRefusal{false, QStringLiteral("No such file")};
        trashed.append(path);
        return std::nullopt;
    }

    bool refuses = false; // a drive without a Trash
    QString failsWith;    // a Trash that is there but fails so
    QStringList requests; // every path asked for
    QStringList trashed;  // the paths that went
};

} // namespace muralis
