#include "platform/PlasmaDesktopBackground.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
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

uint PlasmaDesktopBackground::plasmaScreenNumber(const QString& outputName)
{
    QList<QScreen*> screens = QGuiApplication::screens();
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    for (int i = 0; i < screens.size(); ++i) {
        if (screens.at(i)->name() == outputName)
            return uint(i);
    }
    return 0;
}

std::optional<QString> PlasmaDesktopBackground::setImage(const QString& path, const Displays::Screen& screen)
{
    // The screen list belongs to the main thread.
    uint number = 0;
    if (QThread::currentThread() == qApp->thread()) {
        number = plasmaScreenNumber(screen.outputName);
    } else {
        QMetaObject::invokeMethod(
            qApp, [&number, name = screen.outputName] { number = plasmaScreenNumber(name); },
            Qt::BlockingQueuedConnection);
    }

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, kMethod);
    QVariantMap parameters;
    parameters.insert(QStringLiteral("Image"),
                      QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded));
    call << kImagePlugin << parameters << number;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return QStringLiteral("plasmashell: ") + reply.errorMessage();
    return std::nullopt;
}

} // namespace muralis
