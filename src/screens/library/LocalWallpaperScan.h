#pragma once

#include "screens/library/LocalWallpaperItem.h"

#include <QList>
#include <QString>

#include <optional>

namespace muralis {

class MediaProbe;

// The folder scan behind the local page: every picture and video directly inside
// the folder, in name order, with its size. Runs on a worker thread.
namespace LocalWallpaperScan {

struct Result {
    QList<LocalWallpaperItem> items;
    std::optional<QString> error;   // the listing failed (no such folder, not readable, ...)
};

// Lists `folder`'s direct entries in name order (natural, case-insensitive). Only
// regular files (or links to one) of the accepted kinds become records; every
// entry, skipped ones included, uses up one position of the numbering. A video's
// size comes from `probe`, a picture's from its header; 0 by 0 when unreadable.
Result scanWallpaperDirectory(const QString& folder, MediaProbe& probe);

// The scan's name order: numbers by value ("img2" before "img10"), letters without
// case; <0, 0 or >0.
int naturalCompare(const QString& a, const QString& b);
// `names` sorted in that order.
QStringList sortedNames(QStringList names);

} // namespace LocalWallpaperScan

} // namespace muralis
