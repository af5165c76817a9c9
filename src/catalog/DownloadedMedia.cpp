#include "catalog/DownloadedMedia.h"

#include "base/LogCategories.h"
#include "platform/MediaProbe.h"
#include "platform/PictureLimits.h"

#include <QDebug>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>

namespace muralis::DownloadedMedia {

namespace {
// Enough for every signature below (an MPEG transport stream's second sync byte).
constexpr qint64 kHeadBytes = 192;
constexpr int kTransportPacket = 188;
constexpr uchar kStartOfScan = 0xDA;
constexpr uchar kEndOfImage = 0xD9;
// A picture is decoded at most this large for the check.
constexpr QSize kCheckedPictureSize{256, 256};
// The frame taken near a video's end, and how far before the end it lies at most.
constexpr QSize kCheckedFrameSize{64, 64};
constexpr qint64 kEndMarginMs = 1000;
} // namespace

bool jpegReachesItsEnd(const QByteArray& data)
{
    const auto byte = [&data](qsizetype i) { return uchar(data.at(i)); };
    const auto isRestart = [](uchar marker) { return marker >= 0xD0 && marker <= 0xD7; };
    const qsizetype size = data.size();
    if (size < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return false;
    qsizetype i = 2;
    while (i + 1 < size) {
        if (byte(i) != 0xFF)
            return false;
        const uchar marker = byte(i + 1);
        if (marker == 0xFF) { // a fill byte before the marker
            ++i;
            continue;
        }
        i += 2;
        if (marker == kEndOfImage)
            return true;
        if (marker == 0x01 || isRestart(marker)) // markers without a length
            continue;
        if (i + 1 >= size)
            return false;
        const qsizetype length = (qsizetype(byte(i)) << 8) | byte(i + 1);
        if (length < 2)
            return false;
        i += length;
        if (marker != kStartOfScan)
            continue;
        // The coded data of a scan runs to the next marker: 0xFF followed by neither
        // a stuffed zero nor a restart marker.
        while (i + 1 < size && !(byte(i) == 0xFF && byte(i + 1) != 0x00 && !isRestart(byte(i + 1))))
            ++i;
    }
    return false;
}

namespace {

// A picture's size as shown: a quarter turn the file asks for swaps its sides.
QSize shownSize(const QImageReader& reader, QSize stored)
{
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        stored.transpose();
    return stored;
}

} // namespace

Verdict checkImage(const QString& path, QSize* pixelSize)
{
    // The format is told by the content: the transfer's file has no telling suffix.
    const std::unique_ptr<QFile> source = PictureLimits::stoppableFile(path);
    QImageReader reader(source.get());
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.isEmpty())
        return Verdict::notMedia;
    if (const std::optional<PictureLimits::Refusal> refusal = PictureLimits::refusal(reader, lcLibrary)) {
        if (pixelSize)
            *pixelSize = shownSize(reader, size);
        return *refusal == PictureLimits::Refusal::tooManyPixels ? Verdict::tooManyPixels : Verdict::notMedia;
    }
    const QSize shown = shownSize(reader, size);
    const QByteArray format = reader.format();
    // Decoded small: every byte is read, little memory is taken.
    reader.setScaledSize(size.scaled(kCheckedPictureSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    if (reader.read().isNull())
        return Verdict::incomplete;
    if (format == "jpeg") {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return Verdict::incomplete;
        const uchar* mapped = file.map(0, file.size());
        const QByteArray data
            = mapped ? QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), file.size()) : file.readAll();
        if (!jpegReachesItsEnd(data))
            return Verdict::incomplete;
    }
    if (pixelSize)
        *pixelSize = shown;
    return Verdict::whole;
}

Verdict checkVideo(const QString& path, MediaProbe& probe, QSize* pixelSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return Verdict::notMedia;
    const bool container = startsAsVideoContainer(file.read(kHeadBytes));
    file.close();
    const Verdict failed = container ? Verdict::incomplete : Verdict::notMedia;
    const MediaInfo info = probe.probe(path);
    if (!info.hasVideo() || reachesItsEnd(path, info, probe) != VideoEnd::reached)
        return failed;
    if (pixelSize && info.videoSize.isValid() && !info.videoSize.isEmpty())
        *pixelSize = info.videoSize;
    return Verdict::whole;
}

VideoEnd reachesItsEnd(const QString& path, const MediaInfo& info, MediaProbe& probe)
{
    // A file cut short still states its whole duration; its last part is missing.
    const qint64 duration = info.durationMs.value_or(0);
    const qint64 position = duration > 0 ? duration - std::clamp<qint64>(duration / 10, 1, kEndMarginMs) : 0;
    QString error;
    bool gaveUp = false;
    if (!probe.frameAt(path, position, kCheckedFrameSize, &error, MediaProbe::Seek::exact, &gaveUp).isNull())
        return VideoEnd::reached;
    if (gaveUp) {
        qCWarning(lcLibrary).noquote() << "Could not tell whether the video reaches its end:" << error;
        return VideoEnd::undetermined;
    }
    qCWarning(lcLibrary).noquote() << "No frame near the end of the video:" << error;
    return VideoEnd::missing;
}

std::optional<QSize> pixelSize(const QString& path, bool isVideo, MediaProbe& probe)
{
    if (isVideo) {
        const MediaInfo info = probe.probe(path);
        if (!info.hasVideo() || !info.videoSize.isValid() || info.videoSize.isEmpty())
            return std::nullopt;
        return info.videoSize;
    }
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return shownSize(reader, size);
}

bool isImage(const QString& path)
{
    return checkImage(path) == Verdict::whole;
}

bool isVideo(const QString& path, MediaProbe& probe)
{
    return checkVideo(path, probe) == Verdict::whole;
}

bool startsAsVideoContainer(const QByteArray& head)
{
    const auto at = [&head](int offset, const QByteArray& bytes) { return head.mid(offset, bytes.size()) == bytes; };
    // ISO base media (MP4, M4V, 3GP) and QuickTime: a box type at byte 4.
    for (const char* box : {"ftyp", "moov", "mdat", "wide", "free", "skip", "pnot"})
        if (at(4, box))
            return true;
    if (at(0, QByteArray("\x1a\x45\xdf\xa3", 4))) // EBML: WebM and Matroska
        return true;
    if (at(0, "RIFF") && at(8, "AVI "))
        return true;
    if (at(0, QByteArray("\x00\x00\x01\xba", 4)) || at(0, QByteArray("\x00\x00\x01\xb3", 4))) // MPEG program stream
        return true;
    if (head.size() > kTransportPacket && head.at(0) == 0x47 && head.at(kTransportPacket) == 0x47) // MPEG-TS
        return true;
    if (at(0, "FLV") || at(0, "OggS"))
        return true;
    return at(0, QByteArray("\x30\x26\xb2\x75\x8e\x66\xcf\x11", 8)); // ASF (WMV)
}

} // namespace muralis::DownloadedMedia
