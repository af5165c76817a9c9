#include "engine/VideoWallpaperMemory.h"

#include "platform/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace muralis {

namespace {
const QString kAll = QStringLiteral("all");
const QString kFile = QStringLiteral("file");
const QString kPaused = QStringLiteral("paused");
const QString kMuted = QStringLiteral("muted");
} // namespace

const QString VideoWallpaperMemory::PreferenceKey = QStringLiteral("videoWallpaper");

QString VideoWallpaperMemory::encode(const RememberedVideoWallpaper& video)
{
    const QJsonObject entry{{kFile, video.filePath}, {kPaused, video.paused}, {kMuted, video.muted}};
    const QString display = video.display ? QString::number(*video.display) : kAll;
    return QString::fromUtf8(QJsonDocument(QJsonObject{{display, entry}}).toJson(QJsonDocument::Compact));
}

std::optional<RememberedVideoWallpaper> VideoWallpaperMemory::decode(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        const QJsonObject entry = it.value().toObject();
        RememberedVideoWallpaper video;
        video.filePath = entry.value(kFile).toString();
        if (video.filePath.isEmpty())
            continue;
        if (it.key() != kAll) {
            bool ok = false;
            const uint number = it.key().toUInt(&ok);
            if (!ok)
                continue;
            video.display = number;
        }
        video.paused = entry.value(kPaused).toBool(false);
        video.muted = entry.value(kMuted).toBool(false);
        return video;
    }
    return std::nullopt;
}

std::optional<RememberedVideoWallpaper> VideoWallpaperMemory::remembered() const
{
    const QVariant value = m_defaults.value(PreferenceKey);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return decode(value.toString());
}

void VideoWallpaperMemory::remember(const RememberedVideoWallpaper& video)
{
    const QString text = encode(video);
    if (m_defaults.value(PreferenceKey) != QVariant(text))
        m_defaults.setValue(PreferenceKey, text);
}

void VideoWallpaperMemory::setPaused(bool paused)
{
    if (std::optional<RememberedVideoWallpaper> video = remembered()) {
        video->paused = paused;
        remember(*video);
    }
}

void VideoWallpaperMemory::setMuted(bool muted)
{
    if (std::optional<RememberedVideoWallpaper> video = remembered()) {
        video->muted = muted;
        remember(*video);
    }
}

void VideoWallpaperMemory::forget()
{
    if (m_defaults.contains(PreferenceKey))
        m_defaults.remove(PreferenceKey);
}

void VideoWallpaperMemory::forgetOn(const DisplayTarget& target)
{
    const std::optional<RememberedVideoWallpaper> video = remembered();
    if (!video) {
        forget(); // an entry that cannot be read goes too
        return;
    }
    if (target.isAll() || !video->display || *video->display == target.display().id)
        forget();
}

} // namespace muralis
