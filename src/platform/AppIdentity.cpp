/*
 * Builds the program's desktop identity from the build's application id. An executable counts as
 * installed only inside a folder named bin whose sibling share/applications holds the id's desktop
 * entry.
 */
#include "platform/AppIdentity.h"

#include "BuildConfig.h"

#include <QDir>
#include <QFileInfo>

namespace muralis::AppIdentity {

QString id()
{
    return QStringLiteral(MURALIS_APP_ID);
}

QString programName()
{
    return QStringLiteral("muralis");
}

bool isInstalled(const QString& executable)
{
    if (executable.isEmpty())
        return false;
    const QDir bin = QFileInfo(executable).absoluteDir();
    if (bin.dirName() != u"bin")
        return false;
    const QString entry = QStringLiteral("../share/applications/%1.desktop").arg(id());
    return QFileInfo(bin.filePath(entry)).isFile();
}

// The built icon is sought under share beside the executable, not one folder up: for
// /opt/x/muralis it is /opt/x/share/icons/….
QString iconFor(const QString& executable)
{
    if (executable.isEmpty() || isInstalled(executable))
        return id();
    const QFileInfo built(QFileInfo(executable)
                              .absoluteDir()
                              .filePath(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(id())));
    return built.isFile() ? built.absoluteFilePath() : id();
}

} // namespace muralis::AppIdentity
