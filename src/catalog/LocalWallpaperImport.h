#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

namespace muralis {

// Copies chosen or dropped files into the local folder. Runs on a worker thread.
namespace LocalWallpaperImport {

struct Report {
    QStringList copied;    // destination paths written
    QStringList unchanged; // files already in the folder (imported onto themselves)
    QStringList failed;    // "name: reason" of every file not copied, in the interface language
};

// Copies each local regular file of an accepted kind in `urls` into `folder`, once
// each. A copy goes to a temporary file in the folder that replaces the file of
// the same name only when it is whole, so a failed copy never costs the file that
// was there. Folders, remote addresses and other kinds are refused; a file that
// already is the destination is left as it is. Failures are logged as
// "Upload file failed: <name>, error: <reason>" and skip that file only.
Report importFiles(const QList<QUrl>& urls, const QString& folder);

} // namespace LocalWallpaperImport

} // namespace muralis
