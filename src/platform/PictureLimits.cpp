#include "platform/PictureLimits.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>

#include <atomic>

namespace muralis {

namespace {
std::atomic<bool> gStopped{false};

// A buffer that stops answering once decoding is stopped: the decoder sees a read
// error and gives up at once.
class StoppableBuffer final : public QBuffer {
public:
    explicit StoppableBuffer(const QByteArray& bytes) { setData(bytes); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (gStopped.load(std::memory_order_relaxed))
            return -1;
        return QBuffer::readData(data, maxSize);
    }
};
} // namespace

bool PictureLimits::allows(const QSize& size)
{
    if (!size.isValid())
        return true;
    return qint64(size.width()) * qint64(size.height()) <= MaxPixels;
}

bool PictureLimits::allows(QImageReader& reader, LogArea area)
{
    const QSize size = reader.size();
    if (allows(size))
        return true;
    qCWarning(area).noquote() << "Not decoded: the picture is" << size.width() << "x" << size.height()
                              << "pixels, more than" << MaxPixels;
    return false;
}

std::unique_ptr<QIODevice> PictureLimits::stoppableBuffer(const QByteArray& bytes)
{
    auto buffer = std::make_unique<StoppableBuffer>(bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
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
