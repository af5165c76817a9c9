/*
 * Lists one folder with std::filesystem, sorts the names naturally, and keeps entries with an
 * accepted extension that are regular files. It then reads all their sizes in parallel on a
 * dedicated pool before turning them into records. Each id is the name's index in the sorted full
 * listing, so skipped entries leave gaps. A listing error ends the scan with an error text and no
 * items; a size that cannot be read becomes 0 by 0 instead of an error.
 */
#include "screens/library/LocalWallpaperScan.h"

#include "platform/MediaProbe.h"
#include "screens/library/LocalWallpaperKinds.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <filesystem>

namespace muralis::LocalWallpaperScan {

namespace {

// Sizes are read several files at a time: a folder of videos is mostly waiting.
QThreadPool& sizePool()
{
    // Created once on first use and never deleted; at least two threads even on a single core.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}

// One file in the scan: its index in the sorted listing, absolute path and kind, plus the size
// filled in by the parallel pass.
struct Candidate {
    int position = 0;
    QString path;
    bool isVideo = false;
    QSize size;
};

QSize pictureSize(const QString& path)
{
    QImageReader reader(path);
    // The format comes from the content, not the extension, so a misnamed picture still gives its
    // size; an unknown format or unreadable header gives an invalid size.
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return {};
    const QSize size = reader.size();
    return size.isValid() ? size : QSize();
}

} // namespace

int naturalCompare(const QString& a, const QString& b)
{
    // Runs of digits compare by their number ("img2" before "img10"), the rest
    // letter by letter without case; equal names then in their exact order.
    qsizetype i = 0;
    // Separate indexes for the two names, since digit runs of different lengths advance each side
    // by different amounts.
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
            // Leading zeros are dropped but one digit is kept, so "007" and "7" tie and "0" stays
            // "0". More digits then means a larger number, and equal lengths compare digit by
            // digit. Example: "img010" against "img9" gives "10" against "9", length 2 over 1, so
            // 1.
            while (digitsA.size() > 1 && digitsA.front() == u'0')
                digitsA = digitsA.mid(1);
            while (digitsB.size() > 1 && digitsB.front() == u'0')
                digitsB = digitsB.mid(1);
            if (digitsA.size() != digitsB.size())
                return digitsA.size() < digitsB.size() ? -1 : 1;
            if (const int order = digitsA.compare(digitsB))
                return order;
            i = endA;
            j = endB;
            continue;
        }
        // Case folding is per UTF-16 code unit.
        const QChar x = a.at(i).toCaseFolded();
        const QChar y = b.at(j).toCaseFolded();
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // One name is a prefix of the other, and the shorter sorts first: "img" before "img1".
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Names that tie after folding and zero stripping ("IMG07" and "img7") fall back to the exact
    // comparison, so two different names never compare equal.
    return a.compare(b);
}

QStringList sortedNames(QStringList names)
{
    // std::sort is not stable, but the exact tie-break leaves no equal pairs except identical
    // names, so the order comes out the same every time.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return naturalCompare(a, b) < 0; });
    return names;
}

Result scanWallpaperDirectory(const QString& folder, MediaProbe& probe)
{
    namespace fs = std::filesystem;
    Result result;
    const auto failed = [&](const QString& description) {
        qInfo().noquote() << QStringLiteral("Error loading local wallpapers: ") + description;
        result.error = description;
        return result;
    };
    if (folder.isEmpty())
        return failed(QStringLiteral("no folder is set"));

    std::error_code error;
    // The path is encoded with QFile's file-name encoding, and names are decoded back the same
    // way. The error_code overloads report failures instead of throwing.
    fs::directory_iterator entries(fs::path(QFile::encodeName(folder).toStdString()), error);
    if (error)
        return failed(QString::fromLocal8Bit(error.message()));
    QStringList names;
    // A failed increment stops the loop, and the check after it fails the whole scan instead of
    // returning a partial listing.
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error)
            break;
        names.append(QFile::decodeName(QByteArray::fromStdString(entries->path().filename().string())));
    }
    if (error)
        return failed(QString::fromLocal8Bit(error.message()));

    names = sortedNames(names);
    const QDir dir(folder);
    QList<Candidate> candidates;
    // The position counts every sorted name, including those skipped below.
    for (int position = 0; position < names.size(); ++position) {
        const std::optional<LocalWallpaperKinds::Kind> kind = LocalWallpaperKinds::kindOf(names.at(position));
        if (!kind)
            continue;
        const QString path = dir.absoluteFilePath(names.at(position));
        // Regular files only (a link to one counts): a folder named "holiday.mp4" is no video.
        if (!QFileInfo(path).isFile())
            continue;
        candidates.append({position, path, *kind == LocalWallpaperKinds::Kind::video, {}});
    }

    // blockingMap returns only once every candidate has its size; each task writes only to its own
    // Candidate.
    QtConcurrent::blockingMap(&sizePool(), candidates, [&probe](Candidate& candidate) {
        if (candidate.isVideo) {
            const MediaInfo info = probe.probe(candidate.path);
            // A video file without a video stream gets an invalid size, hence 0 by 0.
            candidate.size = info.hasVideo() ? info.videoSize : QSize();
        } else {
            candidate.size = pictureSize(candidate.path);
        }
    });

    result.items.reserve(candidates.size());
    for (const Candidate& candidate : std::as_const(candidates)) {
        LocalWallpaperItem item;
        // The id is the position as a decimal string: the third sorted name gives "2".
        item.id = QString::number(candidate.position);
        // completeBaseName drops only the last extension: "a.b.jpg" gives "a.b".
        item.name = QFileInfo(candidate.path).completeBaseName();
        item.imagePath = candidate.path;
        item.isVideo = candidate.isVideo;
        item.width = candidate.size.isValid() ? candidate.size.width() : 0;
        item.height = candidate.size.isValid() ? candidate.size.height() : 0;
        result.items.append(item);
    }
    return result;
}

} // namespace muralis::LocalWallpaperScan
