#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

namespace muralis {

class MediaProbe;

// Copies chosen or dropped files into the local folder. Runs on a worker thread.
namespace LocalWallpaperImport {

struct Report {
    QStringList copied;    // destination paths written
    QStringList renamed;   // those of `copied` that took a numbered name, "IMG_0001 (2).jpg"
    QStringList unchanged; // the folder's files that already were the imported ones (that file, or the same bytes)
    QStringList failed;    // "name: reason" of every file not copied, in the interface language
};

// Copies each local regular file of an accepted kind in `urls` into `folder`, once
// each. A file is copied only when it is the media its name says (a picture Qt
// can read, or a video), checked as a download is. A file of the folder is never
// replaced: when its name is taken by another file, the copy is named as file
// managers do, "IMG_0001 (2).jpg", then "(3)" and so on; a name already holding
// the same bytes (or the file itself) takes nothing new. A copy goes to a
// temporary file in the folder and takes its name only when it is whole, so a
// failed copy leaves nothing behind. Folders, remote addresses and other kinds
// are refused. A failure is logged ("Cannot import <name>: <reason>") and skips
// that file only.
Report importFiles(const QList<QUrl>& urls, const QString& folder, MediaProbe& probe);

// "<base> (<number>).<suffix>" for `fileName`; the name itself for number 1.
QString numberedName(const QString& fileName, int number);

} // namespace LocalWallpaperImport

} // namespace muralis
