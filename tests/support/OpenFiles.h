#pragma once

// What this process holds open, for tests that check a transfer let go of its file.

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace muralis::test {

// How many files below `folder` this process holds open, also files that have no
// name yet (a save file's temporary file) or no longer have one.
inline int openFilesIn(const QString& folder)
{
    int count = 0;
    const QFileInfoList descriptors = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files);
    for (const QFileInfo& descriptor : descriptors)
        count += descriptor.symLinkTarget().startsWith(folder + u'/');
    return count;
}

} // namespace muralis::test
