#pragma once

#include "catalog/LocalWallpaperItem.h"
#include "catalog/LocalWallpaperKinds.h"

#include <QList>
#include <QString>

#include <optional>

namespace muralis {

class MediaProbe;
class Scheduler;

// Looks into the local wallpaper folder, for the local page and for the status
// menu's random change. Both functions read the disk: call them on a worker.
namespace LocalWallpaperScan {

// One file of a kind the list accepts.
struct Entry {
    int position = 0; // its place among all of the folder's entries, skipped ones included
    QString path;     // absolute
    LocalWallpaperKinds::Kind kind = LocalWallpaperKinds::Kind::image;
};

struct Listing {
    QList<Entry> entries;
    std::optional<QString> error; // the system's reason why the folder could not be read
};

// Lists `folder`'s direct entries (hidden ones too, no recursion) in name order
// (natural, case-insensitive). Only regular files (or links to one) of a kind in
// `kinds` are kept; every entry, skipped ones included, uses up one position. An
// empty `folder` fails as a missing one does.
Listing listFolder(const QString& folder, const LocalWallpaperKinds::KindList& kinds);

struct Result {
    QList<LocalWallpaperItem> items;
    std::optional<QString> error; // the listing failed (no folder set, no such folder, not readable, ...)
};

// The local page's records: the files of the page's kinds with their sizes, in
// name order, numbered by position. A video's size comes from `probe`, a
// picture's from its header; 0 by 0 when unreadable. The sizes are read several
// files at a time on `scheduler`'s workers.
Result scanWallpaperDirectory(const QString& folder, MediaProbe& probe, Scheduler& scheduler);

// The scan's name order: numbers by value ("img2" before "img10"), letters without
// case; <0, 0 or >0.
int naturalCompare(const QString& a, const QString& b);
// `names` sorted in that order.
QStringList sortedNames(QStringList names);

} // namespace LocalWallpaperScan

} // namespace muralis
