#pragma once

#include "catalog/WallpaperItem.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace muralis {

// A download of the library that began.
struct DownloadStart {
    WallpaperItem item;
    QString downloadId; // "<item id>_<resolution>"
    QString resolution;
    bool again = false; // "download again": it replaces the file the library holds
};

// How one download of the library ended.
struct DownloadOutcome {
    WallpaperItem item;
    bool success = false;
    QString downloadId; // "<item id>_<resolution>"
    QString resolution;
    std::optional<QString> error; // why it failed, when there is a reason to tell
    QString filePath;             // the finished file, on success
    // The failure is worth an error notice (unless a request to set the item waits
    // for it); not so for a cancelled download or one whose caller tells it.
    bool showsError = false;
};

} // namespace muralis

Q_DECLARE_METATYPE(muralis::DownloadStart)
Q_DECLARE_METATYPE(muralis::DownloadOutcome)
