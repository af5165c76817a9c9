#pragma once

#include "catalog/WallpaperItem.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace muralis {

// How one download of the library ended.
struct DownloadOutcome {
    WallpaperItem item;
    bool success = false;
    QString downloadId; // "<item id>_<resolution>"
    QString resolution;
    std::optional<QString> error; // why it failed, when there is a reason to tell
    QString filePath;             // the finished file, on success
};

} // namespace muralis

Q_DECLARE_METATYPE(muralis::DownloadOutcome)
