#include "platform/PlasmaDesktopBackground.h"

#include "platform/FileNames.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QUrl>

namespace muralis {
namespace {

const QString kService = QStringLiteral("org.kde.plasmashell");
const QString kPath = QStringLiteral("/PlasmaShell");
const QString kInterface = QStringLiteral("org.kde.PlasmaShell");
const QString kMethod = QStringLiteral("setWallpaper");
const QString kImagePlugin = QStringLiteral("org.kde.image");
constexpr int kCallTimeoutMs = 5000;

} // namespace

QDBusMessage PlasmaDesktopBackground::setWallpaperCall(const QString& path, const Displays::Screen& screen)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, kMethod);
    QVariantMap parameters;
    parameters.insert(QStringLiteral("Image"), FileNames::fileUri(QFileInfo(path).absoluteFilePath()));
    call << kImagePlugin << parameters << uint(screen.mainFirstIndex);
    return call;
}

std::optional<QString> PlasmaDesktopBackground::setImage(const QString& path, const Displays::Screen& screen)
{
    const QDBusMessage reply
        = QDBusConnection::sessionBus().call(setWallpaperCall(path, screen), QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return QStringLiteral("plasmashell: ") + reply.errorMessage();
    return std::nullopt;
}

} // namespace muralis
