#include "platform/PlasmaDesktopBackground.h"

#include "base/FileNames.h"
#include "base/LogCategories.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>

namespace muralis {
namespace {

const QString kService = QStringLiteral("org.kde.plasmashell");
const QString kPath = QStringLiteral("/PlasmaShell");
const QString kInterface = QStringLiteral("org.kde.PlasmaShell");
const QString kSetWallpaper = QStringLiteral("setWallpaper");
const QString kEvaluateScript = QStringLiteral("evaluateScript");
const QString kUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString kImagePlugin = QStringLiteral("org.kde.image");
constexpr int kCallTimeoutMs = 5000;

// Shows the image on every desktop (one per activity) of the screen: the screen
// Plasma has at the screen's place (its order of screens may not be the program's),
// else the one of its number. A screen without a desktop is an error, which
// plasmashell answers as a failed call.
constexpr char kScriptBody[] = R"(var muralisUri = muralisImage[0];
var muralisScreen = muralisImage[1];
var muralisDesktops = desktops();
function muralisAtPlace(d) {
    if (typeof screenGeometry !== "function" || d.screen < 0)
        return false;
    var g = screenGeometry(d.screen);
    return g && Math.round(g.x) === muralisImage[2] && Math.round(g.y) === muralisImage[3];
}
var muralisChosen = muralisDesktops.filter(muralisAtPlace);
if (muralisChosen.length === 0)
    muralisChosen = muralisDesktops.filter(function(d) { return d.screen === muralisScreen; });
if (muralisChosen.length === 0)
    throw new Error("no desktop on screen " + muralisScreen);
for (var i = 0; i < muralisChosen.length; ++i) {
    var d = muralisChosen[i];
    d.wallpaperPlugin = "org.kde.image";
    d.currentConfigGroup = ["Wallpaper", "org.kde.image", "General"];
    d.writeConfig("Image", muralisUri);
}
)";

QString imageUri(const QString& path)
{
    return FileNames::fileUri(QFileInfo(path).absoluteFilePath());
}

// A JSON text is a script literal once the two line separators JSON leaves
// unescaped, and a script string may not hold, are escaped too.
QString scriptLiteral(const QJsonArray& data)
{
    QString text = QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
    text.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    text.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return text;
}

} // namespace

PlasmaDesktopBackground::PlasmaDesktopBackground(QDBusConnection bus) : m_bus(std::move(bus))
{}

QDBusMessage PlasmaDesktopBackground::setWallpaperCall(const QString& path, const Displays::Screen& screen)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, kSetWallpaper);
    QVariantMap parameters;
    parameters.insert(QStringLiteral("Image"), imageUri(path));
    call << kImagePlugin << parameters << uint(screen.mainFirstIndex);
    return call;
}

QString PlasmaDesktopBackground::imageScript(const QString& path, const Displays::Screen& screen)
{
    const QJsonArray data{imageUri(path), screen.mainFirstIndex, screen.geometry.x(), screen.geometry.y()};
    return QStringLiteral("var muralisImage = ") + scriptLiteral(data) + QStringLiteral(";\n")
        + QString::fromLatin1(kScriptBody);
}

QDBusMessage PlasmaDesktopBackground::evaluateScriptCall(const QString& path, const Displays::Screen& screen)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, kEvaluateScript);
    call << imageScript(path, screen);
    return call;
}

std::optional<QString> PlasmaDesktopBackground::setImage(const QString& path, const Displays::Screen& screen)
{
    QMutexLocker lock(&m_mutex);
    if (m_call != Call::evaluateScript) {
        const QDBusMessage reply = m_bus.call(setWallpaperCall(path, screen), QDBus::Block, kCallTimeoutMs);
        if (reply.type() != QDBusMessage::ErrorMessage) {
            m_call = Call::setWallpaper;
            return std::nullopt;
        }
        if (reply.errorName() != kUnknownMethod)
            return QStringLiteral("plasmashell: ") + reply.errorMessage();
        // Plasma 5.27: no setWallpaper, but desktop scripts.
        qCInfo(lcPlatform).noquote() << "plasmashell has no setWallpaper call: setting pictures by a desktop script";
        m_call = Call::evaluateScript;
    }
    const QDBusMessage reply = m_bus.call(evaluateScriptCall(path, screen), QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return QStringLiteral("plasmashell: ") + reply.errorMessage();
    return std::nullopt;
}

} // namespace muralis
