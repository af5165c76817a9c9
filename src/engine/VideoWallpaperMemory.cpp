/*
 * Keeps the remembered video wallpaper as one compact JSON string under a single preference key,
 * and judges at start whether its file can still play. encode and decode turn a
 * RememberedVideoWallpaper into an object keyed by a display number or "all", and back again.
 * remembered, remember and the two setters read, change and write that string through the shared
 * UserDefaults. forgetOn and leaveOut narrow or drop the entry when displays take a still picture.
 * checkFile goes from stat results to a media probe, and pathInLibrary finds the same-named
 * download in a downloads folder that has moved.
 */
#include "engine/VideoWallpaperMemory.h"

#include "base/FileNames.h"
#include "catalog/DownloadAddress.h"
#include "catalog/DownloadedMedia.h"
#include "platform/MediaProbe.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace muralis {

namespace {
const QString kAll = QStringLiteral("all");
const QString kFile = QStringLiteral("file");
const QString kPaused = QStringLiteral("paused");
const QString kMuted = QStringLiteral("muted");
const QString kLeftOut = QStringLiteral("leftOut");
} // namespace

const QString VideoWallpaperMemory::PreferenceKey = QStringLiteral("videoWallpaper");

QString VideoWallpaperMemory::encode(const RememberedVideoWallpaper& video)
{
    QJsonObject entry{{kFile, video.filePath}, {kPaused, video.paused}, {kMuted, video.muted}};
    // Only an every-display entry stores leftOut, and decode reads it back only for such an entry,
    // so a one-display video never carries one.
    if (!video.display && !video.leftOut.isEmpty()) {
        QJsonArray leftOut;
        for (const quint32 number : video.leftOut)
            leftOut.append(qint64(number));
        entry.insert(kLeftOut, leftOut);
    }
    // The display decides the key. Display 3 gives {"3": {...}}, and no display gives {"all":
    // {...}}.
    const QString display = video.display ? QString::number(*video.display) : kAll;
    return QString::fromUtf8(QJsonDocument(QJsonObject{{display, entry}}).toJson(QJsonDocument::Compact));
}

std::optional<RememberedVideoWallpaper> VideoWallpaperMemory::decode(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    // The first usable entry in the object's key order is returned. Entries without a file, or
    // with a key that is neither "all" nor an unsigned number, are skipped.
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        const QJsonObject entry = it.value().toObject();
        RememberedVideoWallpaper video;
        video.filePath = entry.value(kFile).toString();
        if (video.filePath.isEmpty())
            continue;
        if (it.key() != kAll) {
            bool ok = false;
            // A key such as "-1" or "x" fails toUInt, so its entry is skipped rather than read as
            // every display.
            const uint number = it.key().toUInt(&ok);
            if (!ok)
                continue;
            video.display = number;
        }
        video.paused = entry.value(kPaused).toBool(false);
        video.muted = entry.value(kMuted).toBool(false);
        if (!video.display) {
            for (const QJsonValue& number : entry.value(kLeftOut).toArray()) {
                // Non-integers read as -1. Values outside 0..quint32 max are dropped, and
                // duplicates keep only their first occurrence.
                const qint64 value = number.toInteger(-1);
                if (value >= 0 && value <= std::numeric_limits<quint32>::max()
                    && !video.leftOut.contains(quint32(value)))
                    video.leftOut.append(quint32(value));
            }
        }
        return video;
    }
    return std::nullopt;
}

std::optional<RememberedVideoWallpaper> VideoWallpaperMemory::remembered() const
{
    const QVariant value = m_defaults.value(PreferenceKey);
    // A stored value that is not a string counts as nothing remembered, just like text that fails
    // to decode.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return decode(value.toString());
}

void VideoWallpaperMemory::remember(const RememberedVideoWallpaper& video)
{
    const QString text = encode(video);
    // Writing the same state again leaves the preferences untouched.
    if (m_defaults.value(PreferenceKey) != QVariant(text))
        m_defaults.setValue(PreferenceKey, text);
}

void VideoWallpaperMemory::setPaused(bool paused)
{
    // When nothing is remembered, or the entry cannot be read, the setters store nothing.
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

RememberedFileState VideoWallpaperMemory::checkFile(const QString& path, MediaProbe& probe)
{
    // Empty or relative paths count as gone without touching the disk.
    if (path.isEmpty() || QFileInfo(path).isRelative())
        return RememberedFileState::gone;
    const QByteArray name = FileNames::encodeName(path);
    struct stat file {};
    // stat follows links, so a working link is judged by the file it leads to.
    if (::stat(name.constData(), &file) != 0) {
        const int error = errno;
        if (error == EACCES)
            return RememberedFileState::unreadable;
        // Links that lead round in a loop never lead to a file, whatever is mounted.
        if (error == ELOOP)
            return RememberedFileState::notRegular;
        // Errors other than a missing entry, such as an I/O error, are treated as passing trouble
        // rather than loss.
        if (error != ENOENT && error != ENOTDIR)
            return RememberedFileState::unreachable;
        // A link whose target is not there, or a folder that is not there: a drive
        // not mounted (yet) looks so. Only a file missing from its folder is gone, at
        // the end of a link too.
        struct stat link {};
        // If lstat succeeds where stat failed, the path is a dangling link. It is gone only when
        // the folder of its target exists as a directory.
        if (::lstat(name.constData(), &link) == 0) {
            const QString target = QFileInfo(path).symLinkTarget();
            struct stat targetFolder {};
            const QByteArray targetFolderName = FileNames::encodeName(QFileInfo(target).absolutePath());
            if (!target.isEmpty() && ::stat(targetFolderName.constData(), &targetFolder) == 0
                && S_ISDIR(targetFolder.st_mode))
                return RememberedFileState::gone;
            return RememberedFileState::unreachable;
        }
        struct stat folder {};
        const QByteArray folderName = FileNames::encodeName(QFileInfo(path).absolutePath());
        // For example, with /media/usb/a.mp4 and /media/usb absent, the file is unreachable rather
        // than gone.
        if (::stat(folderName.constData(), &folder) != 0 || !S_ISDIR(folder.st_mode))
            return RememberedFileState::unreachable;
        return RememberedFileState::gone;
    }
    if (!S_ISREG(file.st_mode))
        return RememberedFileState::notRegular;
    // Nothing to play in no bytes; the kernel's own files (/proc, /sys) say so too,
    // and reading them fails in ways that look like a drive that went away.
    if (file.st_size == 0)
        return RememberedFileState::notMedia;
    // Opened without waiting, as the probe will open it.
    const int opened = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // Being able to stat a file does not prove it can be opened. A permission error means
    // unreadable, and any other failure means unreachable.
    if (opened < 0)
        return errno == EACCES || errno == EPERM ? RememberedFileState::unreadable : RememberedFileState::unreachable;
    ::close(opened);
    // The probe runs only on a non-empty regular file that has just been opened successfully.
    const MediaInfo info = probe.probe(path);
    switch (info.outcome) {
    case MediaInfo::Outcome::video:
        // Only a missing end is proof; a check that ran out of time keeps the video,
        // and playback itself stops a file that turns out cut short.
        return DownloadedMedia::reachesItsEnd(path, info, probe) == DownloadedMedia::VideoEnd::missing
            ? RememberedFileState::cutShort
            : RememberedFileState::playable;
    case MediaInfo::Outcome::undetermined:
        return RememberedFileState::playable;
    case MediaInfo::Outcome::noVideo:
        return RememberedFileState::notMedia;
    case MediaInfo::Outcome::unreadable:
        return RememberedFileState::unreachable;
    }
    // Reached only for an outcome value outside the listed cases.
    return RememberedFileState::playable;
}

const char* VideoWallpaperMemory::describe(RememberedFileState state)
{
    switch (state) {
    case RememberedFileState::playable:
        return "a video";
    case RememberedFileState::gone:
        return "gone";
    case RememberedFileState::unreachable:
        return "not reachable now";
    case RememberedFileState::unreadable:
        return "not readable";
    case RememberedFileState::notRegular:
        return "not a regular file";
    case RememberedFileState::notMedia:
        return "not a video";
    case RememberedFileState::cutShort:
        return "a video cut short";
    }
    return "";
}

std::optional<QString> VideoWallpaperMemory::pathInLibrary(const QString& path, const QString& downloadsFolder)
{
    const QFileInfo remembered(path);
    // The path's parent folder must share the downloads folder's last name and hold a
    // download-style file name. For example, /a/lib/N with downloads folder /b/lib gives /b/lib/N.
    if (downloadsFolder.isEmpty() || remembered.isRelative()
        || remembered.dir().dirName() != QFileInfo(downloadsFolder).fileName()
        || !DownloadAddress::isDownloadFileName(remembered.fileName()))
        return std::nullopt;
    const QString current = QDir(downloadsFolder).filePath(remembered.fileName());
    if (current == path)
        return std::nullopt;
    // The same folder under another spelling needs no change.
    const QString rememberedFolder = QFileInfo(remembered.absolutePath()).canonicalFilePath();
    // canonicalFilePath is empty for a folder that is not there, so the comparison only counts
    // when the remembered folder exists.
    if (!rememberedFolder.isEmpty() && rememberedFolder == QFileInfo(downloadsFolder).canonicalFilePath())
        return std::nullopt;
    // A new path is offered only when a file already exists there.
    if (!QFileInfo(current).isFile())
        return std::nullopt;
    return current;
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
    // Forgets when the target covers every screen, when the video plays on every display, or when
    // its one display is the target's.
    if (target.isAll() || !video->display || *video->display == target.display().id)
        forget();
}

void VideoWallpaperMemory::leaveOut(const QList<quint32>& displays, const QList<quint32>& attached)
{
    std::optional<RememberedVideoWallpaper> video = remembered();
    // Nothing happens when nothing is remembered or no displays are given.
    if (!video || displays.isEmpty())
        return;
    // A one-display video is dropped only when its own display is among those that took a still
    // picture. Any other display list leaves it alone.
    if (video->display) {
        if (displays.contains(*video->display))
            forget();
        return;
    }
    for (const quint32 number : displays)
        if (!video->leftOut.contains(number))
            video->leftOut.append(number);
    // With leftOut [2] and attached [1, 2], the video still plays on 1 and is kept. With attached
    // [2], or attached empty, it is forgotten.
    const bool playsSomewhere = std::any_of(attached.cbegin(), attached.cend(),
                                            [&](quint32 number) { return !video->leftOut.contains(number); });
    if (playsSomewhere)
        remember(*video);
    else
        forget();
}

} // namespace muralis
