#include "catalog/DownloadedMedia.h"

#include "platform/MediaProbe.h"

#include <QFile>
#include <QImageReader>

namespace muralis::DownloadedMedia {

namespace {
// Enough for every signature below (an MPEG transport stream's second sync byte).
constexpr qint64 kHeadBytes = 192;
constexpr int kTransportPacket = 188;
} // namespace

bool isImage(const QString& path)
{
    // The format is told by the content: the transfer's file has no telling suffix.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.canRead() && reader.size().isValid() && !reader.size().isEmpty();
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

bool isVideo(const QString& path, MediaProbe& probe)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    if (startsAsVideoContainer(file.read(kHeadBytes)))
        return true;
    file.close();
    return probe.probe(path).hasVideo();
}

} // namespace muralis::DownloadedMedia
