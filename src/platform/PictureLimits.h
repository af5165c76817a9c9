#pragma once

#include "base/LogCategories.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QFile;
class QIODevice;
class QImageReader;

namespace muralis {

// The limits every picture read keeps to. A picture's header tells its size before
// anything is decoded: one of more than MaxPixels is refused there, as decoding it
// would keep a core busy for many seconds (a 50000 x 50000 PNG is a few megabytes).
// So is one whose file holds far more data than its pixels can take (a PNG of 100 x
// 100 pixels with gigabytes of compressed data behind them), and no decode may
// allocate more than AllocationLimitMiB. Pictures are read through stoppable devices,
// whose reads fail once the program ends or once the decode has taken DecodeBudget
// of processor time, so that no decode holds up the quit or a core for long. A
// decoder that holds more than the picture while it reads (a progressive JPEG keeps
// every coefficient of the whole picture until its last scan, scaled or not) is held
// to DecoderHoldingLimitMiB by what the header tells, before it begins.
class PictureLimits final {
public:
    // Larger than any photo of the catalogue (12000 x 8000) or wallpaper a screen shows.
    static constexpr qint64 MaxPixels = 150'000'000;
    // What one decode may allocate: a whole picture of 64 million pixels; larger ones
    // are decoded scaled.
    static constexpr int AllocationLimitMiB = 256;
    // What a decoder may hold besides the picture it makes: a progressive JPEG of
    // 12000 x 8000 pixels with its colours at half resolution (275 MiB) passes, one of
    // 12000 x 12000 in full colour (824 MiB) is refused.
    static constexpr qint64 DecoderHoldingLimitMiB = 300;
    // The most data a picture holds for each of its pixels (a TIFF of 32-bit floating
    // point RGBA stored uncompressed), and the room beside it for what a file carries
    // besides its pixels (a colour profile, Exif data, a thumbnail).
    static constexpr qint64 MaxBytesPerPixel = 16;
    static constexpr qint64 SpareBytes = 512 * 1024;
    // The processor time a decode may take: real pictures take a fraction of it.
    static constexpr std::chrono::milliseconds DecodeBudget{5000};

    enum class Refusal {
        tooManyPixels, // more than MaxPixels
        tooMuchData,   // more bytes than its pixels can take
    };

    // The bytes libjpeg holds for the coefficients of the progressive JPEG on `device`
    // (two bytes for each of the 64 of every block of every component), read from its
    // header; 0 for any other picture or a header that cannot be read. The device's
    // position is left where it was.
    static qint64 progressiveJpegHolding(QIODevice& device);

    // Whether a picture of `size` may be decoded; a size the header does not tell is
    // left to the decoder's own allocation limit.
    static bool allows(const QSize& size);
    // Why the picture `reader` is about to read may not be decoded (said in the log
    // under `area`), or nothing; sets the reader's allocation limit.
    static std::optional<Refusal> refusal(QImageReader& reader, LogArea area);
    static bool allows(QImageReader& reader, LogArea area) { return !refusal(reader, area); }

    // A read-only device over `bytes`, or over the file at `path`, whose reads fail
    // while decoding is stopped or once the decode reading it has used its budget.
    static std::unique_ptr<QIODevice> stoppableBuffer(const QByteArray& bytes);
    static std::unique_ptr<QFile> stoppableFile(const QString& path);
    // While stopped, every decode reading through a stoppable device ends at its next read.
    static void stopDecoding();
    static void resumeDecoding();
    static bool decodingStopped();
};

} // namespace muralis
