#pragma once

#include "platform/Trash.h"

#include <QFile>
#include <QStringList>

namespace muralis {

// A Trash that takes a file away from its place and records it, or refuses as a
// drive without a Trash does and leaves the file where it is.
class FakeTrash final : public Trash {
public:
    std::optional<QString> moveToTrash(const QString& path) override
    {
        requests.append(path);
        if (refuses)
            return QStringLiteral("No trash on this drive");
        if (!QFile::remove(path))
            return QStringLiteral("No such file");
        trashed.append(path);
        return std::nullopt;
    }

    bool refuses = false;
    QStringList requests; // every path asked for
    QStringList trashed;  // the paths that went
};

} // namespace muralis
