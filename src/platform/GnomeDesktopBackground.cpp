#include "platform/GnomeDesktopBackground.h"

#include "platform/ExternalTool.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QUrl>

namespace muralis {
namespace {

const QString kTool = QStringLiteral("gsettings");
const QString kSchema = QStringLiteral("org.gnome.desktop.background");
const QString kPictureUri = QStringLiteral("picture-uri");
const QString kPictureUriDark = QStringLiteral("picture-uri-dark");

} // namespace

QString GnomeDesktopBackground::gvariantString(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

bool GnomeDesktopBackground::hasDarkKey()
{
    QMutexLocker lock(&m_mutex);
    if (!m_hasDarkKey) {
        const ExternalTool::Result keys = ExternalTool::run(kTool, {QStringLiteral("list-keys"), kSchema});
        if (!keys.ok())
            return false; // asked again next time
        m_hasDarkKey = keys.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).contains(kPictureUriDark);
    }
    return *m_hasDarkKey;
}

std::optional<QString> GnomeDesktopBackground::setImage(const QString& path, const Displays::Screen&)
{
    const QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    const QString value = gvariantString(uri);
    const ExternalTool::Result light = ExternalTool::run(kTool, {QStringLiteral("set"), kSchema, kPictureUri, value});
    if (!light.ok())
        return light.failure(kTool);
    if (hasDarkKey()) {
        const ExternalTool::Result dark =
            ExternalTool::run(kTool, {QStringLiteral("set"), kSchema, kPictureUriDark, value});
        if (!dark.ok())
            return dark.failure(kTool);
    }
    return std::nullopt;
}

} // namespace muralis
