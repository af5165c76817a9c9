#include "platform/PictureLimits.h"

#include "platform/FileNames.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QImageReader>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace muralis {

namespace {
std::atomic<bool> gStopped{false};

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
        if (m_startMs < 0)
            m_startMs = now;
        if (now - m_startMs <= PictureLimits::DecodeBudget.count())
            return true;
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
        if (!FileNames::hasRawBytes(fileName()) || (mode & ~(ReadOnly | Unbuffered)))
            return QFile::open(mode);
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
} // namespace

bool PictureLimits::allows(const QSize& size)
{
    if (!size.isValid())
        return true;
    return qint64(size.width()) * qint64(size.height()) <= MaxPixels;
}

std::optional<PictureLimits::Refusal> PictureLimits::refusal(QImageReader& reader, LogArea area)
{
    reader.setAllocationLimit(AllocationLimitMiB);
    const QSize size = reader.size();
    if (!allows(size)) {
        qCWarning(area).noquote() << "Not decoded: the picture is" << size.width() << "x" << size.height()
                                  << "pixels, more than" << MaxPixels;
        return Refusal::tooManyPixels;
    }
    // The file's bytes against what its pixels can take, where both are known before
    // decoding. A drawing's size says nothing of its data.
    const QIODevice* device = reader.device();
    if (!size.isValid() || size.isEmpty() || !device || device->isSequential() || isVectorFormat(reader.format()))
        return std::nullopt;
    const qint64 bytes = device->size();
    const qint64 frames = std::max(1, reader.imageCount());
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
