/*
 * Holds the reading side of the picture limits: a global flag that stops every decode, a
 * per-device processor-time budget checked on each read, and header checks made before decoding.
 * Each stoppable buffer or file carries its own ReadBudget, so time counts from that device's
 * first read; once stopped or over budget, its readData returns -1, which the reader sees as a
 * read error. refusal sets the reader's allocation limit, then tests the pixel count, the holding
 * a progressive JPEG header implies, and the file's size against what its pixels can take, in that
 * order, logging the first that fails.
 */
#include "platform/PictureLimits.h"

#include "base/FileNames.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace muralis {

namespace {
// Set and cleared only by stopDecoding and resumeDecoding; read on every read of every stoppable
// device.
std::atomic<bool> gStopped{false};

// Processor time of the calling thread, in ms: 2 s and 500000000 ns give 2500. Time the thread
// spends waiting is not counted, so a decode stalled on slow storage uses none of its budget.
qint64 threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// The processor time spent by the thread decoding since its first read; a decode
// past its budget, like one stopped, sees a read error and gives up at once.
class ReadBudget {
public:
    bool allowsRead()
    {
        if (gStopped.load(std::memory_order_relaxed))
            return false;
        const qint64 now = threadCpuMs();
        // The budget starts at the first read, not when the device is made, so a device waiting to
        // be read uses nothing.
        if (m_startMs < 0)
            m_startMs = now;
        // With the 5000 ms budget: first read at 1200 ms of thread time, a read at 6100 ms passes
        // (4900), one at 6300 ms fails.
        if (now - m_startMs <= PictureLimits::DecodeBudget.count())
            return true;
        // The warning is logged once per device, though every later read still fails.
        if (!std::exchange(m_told, true))
            qCWarning(lcPlatform).noquote() << "A picture took more than" << PictureLimits::DecodeBudget.count()
                                            << "ms of processor time to decode; it is given up";
        return false;
    }

private:
    qint64 m_startMs = -1;
    bool m_told = false;
};

class StoppableBuffer final : public QBuffer {
public:
    explicit StoppableBuffer(const QByteArray& bytes) { setData(bytes); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // -1 is QIODevice's error return, which the image reader takes as a failed read.
        return m_budget.allowsRead() ? QBuffer::readData(data, maxSize) : -1;
    }

private:
    ReadBudget m_budget;
};

class StoppableFile final : public QFile {
public:
    explicit StoppableFile(const QString& path) : QFile(path) {}

    // A name that is not valid UTF-8 is opened by its own bytes, which Qt cannot.
    bool open(OpenMode mode) override
    {
        // Names Qt can open, and any mode beyond reading, go through QFile itself; only a read of
        // a raw-byte name takes the path below.
        if (!FileNames::hasRawBytes(fileName()) || (mode & ~(ReadOnly | Unbuffered)))
            return QFile::open(mode);
        // O_CLOEXEC keeps the descriptor out of child processes; AutoCloseHandle makes the QFile
        // close it.
        const int handle = ::open(FileNames::encodeName(fileName()).constData(), O_RDONLY | O_CLOEXEC);
        if (handle < 0) {
            setErrorString(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        return QFile::open(handle, mode, AutoCloseHandle);
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        return m_budget.allowsRead() ? QFile::readData(data, maxSize) : -1;
    }

private:
    ReadBudget m_budget;
};

bool isVectorFormat(const QByteArray& format)
{
    return format == "svg" || format == "svgz";
}

// Puts the device back where a reader left it, whatever the header's reading did.
class KeepPosition {
public:
    // The position is taken at construction, so the destructor seeks back on every return of
    // progressiveJpegHolding, early ones included.
    explicit KeepPosition(QIODevice& device) : m_device(device), m_position(device.pos()) {}
    ~KeepPosition() { m_device.seek(m_position); }
    KeepPosition(const KeepPosition&) = delete;
    KeepPosition& operator=(const KeepPosition&) = delete;

private:
    QIODevice& m_device;
    qint64 m_position;
};

// The segments a header holds before its frame (Exif, colour profiles, tables): more
// than any real file has.
constexpr int kMaxHeaderSegments = 256;
// Two bytes for each of a block's 64 coefficients.
constexpr qint64 kCoefficientBytesPerBlock = 64 * 2;
} // namespace

qint64 PictureLimits::progressiveJpegHolding(QIODevice& device)
{
    // A sequential device cannot seek to the header and back, so nothing is measured and 0 lets
    // the decode go on.
    if (!device.isOpen() || device.isSequential())
        return 0;
    const KeepPosition keep(device);
    if (!device.seek(0))
        return 0;
    const auto readBytes = [&device](int count) {
        const QByteArray bytes = device.read(count);
        return bytes.size() == count ? bytes : QByteArray();
    };
    const auto word = [](const QByteArray& bytes, int at) {
        return (int(uchar(bytes.at(at))) << 8) | int(uchar(bytes.at(at + 1)));
    };
    // A JPEG begins with the SOI marker; anything else holds nothing here.
    if (readBytes(2) != QByteArray("\xFF\xD8", 2))
        return 0;
    // The cap bounds the walk over a file made of endless small segments.
    for (int segment = 0; segment < kMaxHeaderSegments; ++segment) {
        QByteArray marker = readBytes(2);
        if (marker.isEmpty() || uchar(marker.at(0)) != 0xFF)
            return 0;
        // Fill bytes 0xFF may precede a marker code; each is replaced by the next byte until the
        // code appears.
        while (uchar(marker.at(1)) == 0xFF) { // fill bytes before a marker
            const QByteArray next = readBytes(1);
            if (next.isEmpty())
                return 0;
            marker[1] = next.at(0);
        }
        const int code = uchar(marker.at(1));
        // TEM and restart markers carry no length field, so the next marker is read at once.
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7))
            continue; // markers without a segment
        // A scan or the image's end before any frame header leaves no size to measure.
        if (code == 0xDA || code == 0xD9)
            return 0; // the scans began without a frame
        const QByteArray lengthBytes = readBytes(2);
        // The length counts its own two bytes, so a value below 2 means a broken header.
        if (lengthBytes.isEmpty() || word(lengthBytes, 0) < 2)
            return 0;
        const int length = word(lengthBytes, 0) - 2;
        // Every SOFn marker from C0 to CF is a frame except DHT (C4), JPG (C8) and DAC (CC).
        const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (!frame) {
            if (!device.seek(device.pos() + length))
                return 0;
            continue;
        }
        // Progressive frames: SOF2, SOF6, SOF10, SOF14. Any other keeps a few rows only.
        if (code != 0xC2 && code != 0xC6 && code != 0xCA && code != 0xCE)
            return 0;
        const QByteArray frameBytes = readBytes(length);
        if (frameBytes.size() < 6)
            return 0;
        // Frame header: precision at 0, height at 1–2, width at 3–4, component count at 5, then
        // three bytes per component with the sampling byte in the middle.
        const qint64 height = word(frameBytes, 1);
        const qint64 width = word(frameBytes, 3);
        const int components = uchar(frameBytes.at(5));
        if (frameBytes.size() < 6 + 3 * components || components == 0)
            return 0;
        // The largest sampling factors set the MCU: maxH by maxV blocks of 8 x 8 pixels.
        int maxH = 1;
        int maxV = 1;
        for (int c = 0; c < components; ++c) {
            const int sampling = uchar(frameBytes.at(6 + 3 * c + 1));
            maxH = std::max(maxH, sampling >> 4);
            maxV = std::max(maxV, sampling & 0x0F);
        }
        qint64 blocks = 0;
        for (int c = 0; c < components; ++c) {
            const int sampling = uchar(frameBytes.at(6 + 3 * c + 1));
            const qint64 h = std::max(1, sampling >> 4);
            const qint64 v = std::max(1, sampling & 0x0F);
            // Rows and columns of blocks, rounded up to whole units of the component.
            const qint64 columns = (width * h + 8 * maxH - 1) / (8 * maxH);
            const qint64 rows = (height * v + 8 * maxV - 1) / (8 * maxV);
            // 12000 x 8000 with luma 2x2 and chroma 1x1: maxH = maxV = 2; luma has 1500 x 1000
            // blocks, each chroma 750 x 500, 2250000 blocks in all, times 128 = 288000000 bytes,
            // about 275 MiB.
            blocks += ((columns + h - 1) / h * h) * ((rows + v - 1) / v * v);
        }
        return blocks * kCoefficientBytesPerBlock;
    }
    // No frame within the cap counts as unknown.
    return 0;
}

bool PictureLimits::allows(const QSize& size)
{
    // reader.size() gives an invalid QSize when the header tells nothing.
    if (!size.isValid())
        return true;
    // Multiplied in 64 bits: 50000 x 50000 = 2.5 billion would overflow int, and is refused
    // against 150 million.
    return qint64(size.width()) * qint64(size.height()) <= MaxPixels;
}

std::optional<PictureLimits::Refusal> PictureLimits::refusal(QImageReader& reader, LogArea area)
{
    // Set first, so every decode that passes the checks below is held to it.
    reader.setAllocationLimit(AllocationLimitMiB);
    const QSize size = reader.size();
    if (!allows(size)) {
        qCWarning(area).noquote() << "Not decoded: the picture is" << size.width() << "x" << size.height()
                                  << "pixels, more than" << MaxPixels;
        return Refusal::tooManyPixels;
    }
    QIODevice* device = reader.device();
    if (device && (reader.format() == "jpeg" || reader.format() == "jpg")) {
        const qint64 holding = progressiveJpegHolding(*device);
        // 300 MiB is 314572800 bytes: the 288000000 of a 12000 x 8000 picture with half-resolution
        // colour passes.
        if (holding > DecoderHoldingLimitMiB * 1024 * 1024) {
            qCWarning(area).noquote() << QStringLiteral("Not decoded: the progressive JPEG of %1 x %2 pixels would "
                                                        "hold %3 MiB while it is read, more than %4 MiB")
                                             .arg(size.width())
                                             .arg(size.height())
                                             .arg(holding / (1024 * 1024))
                                             .arg(DecoderHoldingLimitMiB);
            return Refusal::tooManyPixels;
        }
    }
    // The file's bytes against what its pixels can take, where both are known before
    // decoding. A drawing's size says nothing of its data.
    if (!size.isValid() || size.isEmpty() || !device || device->isSequential() || isVectorFormat(reader.format()))
        return std::nullopt;
    // size() is the whole file or buffer, not what remains after the reader's position.
    const qint64 bytes = device->size();
    // A count of 0 or below is taken as one frame.
    const qint64 frames = std::max(1, reader.imageCount());
    // A 100 x 100 single frame allows 10000 x 16 + 524288 = 684288 bytes; a larger file is
    // refused.
    const qint64 room = qint64(size.width()) * qint64(size.height()) * MaxBytesPerPixel * frames + SpareBytes;
    if (bytes <= room)
        return std::nullopt;
    const QString frameText = frames > 1 ? QStringLiteral(" in %1 frames").arg(frames) : QString();
    qCWarning(area).noquote() << QStringLiteral("Not decoded: the picture of %1 x %2 pixels%3 holds %4 bytes, more "
                                                "than the %5 its pixels can take")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(frameText)
                                     .arg(bytes)
                                     .arg(room);
    return Refusal::tooMuchData;
}

std::unique_ptr<QIODevice> PictureLimits::stoppableBuffer(const QByteArray& bytes)
{
    // The buffer is opened here, ready for a reader; the file below is returned closed, for its
    // caller to open.
    auto buffer = std::make_unique<StoppableBuffer>(bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

std::unique_ptr<QFile> PictureLimits::stoppableFile(const QString& path)
{
    return std::make_unique<StoppableFile>(path);
}

void PictureLimits::stopDecoding()
{
    // Stays set until resumeDecoding; each device's next read then fails, whatever its budget.
    gStopped.store(true);
}

void PictureLimits::resumeDecoding()
{
    gStopped.store(false);
}

bool PictureLimits::decodingStopped()
{
    return gStopped.load();
}

} // namespace muralis
