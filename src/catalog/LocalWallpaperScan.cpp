/*
 * Lists the local wallpaper folder and turns each accepted file into a LocalWallpaperItem with its
 * pixel size. listFolder reads the directory entries by their encoded bytes, sorts the names
 * naturally, and keeps the regular files of an accepted kind, each with its position in the sorted
 * list. scanWallpaperDirectory then reads sizes through the Scheduler, videos through MediaProbe
 * and pictures through QImageReader, and builds the items in listing order. An empty folder path
 * or a listing error yields a Result that holds only the error, logged once.
 */
#include "catalog/LocalWallpaperScan.h"

#include "base/FileNames.h"
#include "base/LogCategories.h"
#include "catalog/LocalWallpaperKinds.h"
#include "platform/MediaProbe.h"
#include "platform/PictureLimits.h"
#include "platform/Scheduler.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace muralis::LocalWallpaperScan {

namespace {

// The format is decided from the content rather than the extension, so a file whose name misstates
// its format is still measured. An unreadable file or an invalid size gives an invalid QSize,
// which the scan later stores as 0 by 0.
QSize pictureSize(const QString& path)
{
    const std::unique_ptr<QFile> file = PictureLimits::stoppableFile(path);
    QImageReader reader(file.get());
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return {};
    const QSize size = reader.size();
    return size.isValid() ? size : QSize();
}

} // namespace

// Returns a negative, zero or positive order. For example, "img007" against "IMG10": the letters
// fold equal, "007" strips to "7", which is shorter than "10", so the result is -1.
int naturalCompare(const QString& a, const QString& b)
{
    // Runs of digits compare by their number ("img2" before "img10"), the rest
    // letter by letter without case; equal names then in their exact order.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a.at(endA).isDigit())
                ++endA;
            while (endB < b.size() && b.at(endB).isDigit())
                ++endB;
            QStringView digitsA = QStringView(a).mid(i, endA - i);
            QStringView digitsB = QStringView(b).mid(j, endB - j);
            // Leading zeros are dropped but one digit is always left, so "000" compares as "0".
            // Equal-length digit runs then compare as text, which matches their numeric order.
            while (digitsA.size() > 1 && digitsA.front() == u'0')
                digitsA = digitsA.mid(1);
            while (digitsB.size() > 1 && digitsB.front() == u'0')
                digitsB = digitsB.mid(1);
            if (digitsA.size() != digitsB.size())
                return digitsA.size() < digitsB.size() ? -1 : 1;
            // Equal numbers written differently, such as "07" and "7", go on here; their
            // difference is settled only by the exact comparison at the end.
            if (const int order = digitsA.compare(digitsB))
                return order;
            i = endA;
            j = endB;
            continue;
        }
        // Case folding makes "A" and "a" equal, and keeps the order independent of the locale.
        const QChar x = a.at(i).toCaseFolded();
        const QChar y = b.at(j).toCaseFolded();
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // When one name runs out first, the shorter one comes first, so "img" sorts before "img1".
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Names that are equal under these rules, such as "a.JPG" and "a.jpg", or "a7" and "a07", fall
    // back to exact comparison. This gives the sort a total order, so every scan lists them the
    // same way.
    return a.compare(b);
}

QStringList sortedNames(QStringList names)
{
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return naturalCompare(a, b) < 0; });
    return names;
}

Listing listFolder(const QString& folder, const LocalWallpaperKinds::KindList& kinds)
{
    namespace fs = std::filesystem;
    Listing listing;
    // An empty path is turned into a missing-folder error up front, so it reports the same way a
    // missing folder does, without the directory iterator being opened on it.
    std::error_code error
        = folder.isEmpty() ? std::make_error_code(std::errc::no_such_file_or_directory) : std::error_code();
    fs::directory_iterator entries;
    if (!error)
        entries = fs::directory_iterator(fs::path(FileNames::encodeName(folder).toStdString()), error);
    QStringList names;
    // The loop stops at the first failing step; any names read so far are then dropped and only
    // the error is returned.
    for (; !error && entries != fs::directory_iterator(); entries.increment(error))
        // Kept by their bytes: a name that is not valid UTF-8 names its own file still.
        names.append(FileNames::decodeName(QByteArray::fromStdString(entries->path().filename().string())));
    if (error) {
        listing.error = QString::fromLocal8Bit(error.message());
        return listing;
    }

    // Positions are counted after sorting and before filtering, so the ids of kept entries can
    // skip numbers: 0, 2, 3 when the name at 1 is a text file.
    names = sortedNames(names);
    const QDir dir(folder);
    for (int position = 0; position < names.size(); ++position) {
        const std::optional<LocalWallpaperKinds::Kind> kind = kinds.kindOf(names.at(position));
        if (!kind)
            continue;
        const QString path = dir.absoluteFilePath(names.at(position));
        // Regular files only (a link to one counts): a folder named "holiday.mp4" is no video.
        if (FileNames::kindOf(path) != FileNames::Kind::regularFile)
            continue;
        listing.entries.append({position, path, *kind});
    }
    return listing;
}

Result scanWallpaperDirectory(const QString& folder, MediaProbe& probe, Scheduler& scheduler)
{
    Result result;
    const auto failed = [&](const QString& description) {
        qCWarning(lcLibrary).noquote() << QStringLiteral("Error loading local wallpapers: ") + description;
        result.error = description;
        return result;
    };
    if (folder.isEmpty())
        return failed(QStringLiteral("no folder is set"));
    const Listing listing = listFolder(folder, LocalWallpaperKinds::localPage());
    if (listing.error)
        return failed(*listing.error);

    // Sizes are read several files at a time: a folder of videos is mostly waiting.
    std::vector<QSize> sizes(size_t(listing.entries.size()));
    // Each index writes only its own slot of sizes, which is sized to the entry count beforehand,
    // so no two tasks touch the same element.
    scheduler.runConcurrently(listing.entries.size(), [&listing, &sizes, &probe](qsizetype index) {
        const Entry& entry = listing.entries.at(index);
        if (entry.kind == LocalWallpaperKinds::Kind::video) {
            const MediaInfo info = probe.probe(entry.path);
            // A file with a video extension but no video stream gets no size.
            sizes[size_t(index)] = info.hasVideo() ? info.videoSize : QSize();
        } else {
            sizes[size_t(index)] = pictureSize(entry.path);
        }
    });

    result.items.reserve(listing.entries.size());
    for (qsizetype index = 0; index < listing.entries.size(); ++index) {
        const Entry& entry = listing.entries.at(index);
        const QSize size = sizes.at(size_t(index));
        LocalWallpaperItem item;
        item.id = QString::number(entry.position);
        // completeBaseName drops only the last extension: "trip.2024.mp4" gives "trip.2024".
        item.name = FileNames::displayName(QFileInfo(entry.path).completeBaseName());
        item.imagePath = entry.path;
        item.isVideo = entry.kind == LocalWallpaperKinds::Kind::video;
        // An unknown size becomes 0 by 0, which LocalWallpaperItem treats as unknown.
        item.width = size.isValid() ? size.width() : 0;
        item.height = size.isValid() ? size.height() : 0;
        result.items.append(item);
    }
    return result;
}

} // namespace muralis::LocalWallpaperScan
