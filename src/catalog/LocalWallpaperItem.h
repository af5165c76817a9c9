#pragma once

#include <QMetaType>
#include <QString>

namespace muralis {

// One picture or video file of the local wallpaper folder, made by the folder scan.
// The page knows a record by its path: `id` numbers the entries of one scan only.
struct LocalWallpaperItem {
    QString id;        // the entry's position in the scan's sorted listing, from "0"
    QString name;      // the file name without its last extension
    QString imagePath; // absolute path of the file (videos too)
    bool isVideo = false;
    qint64 width = 0; // pixels; 0 when unknown
    qint64 height = 0;

    friend bool operator==(const LocalWallpaperItem&, const LocalWallpaperItem&) = default;
};

} // namespace muralis

Q_DECLARE_METATYPE(muralis::LocalWallpaperItem)
