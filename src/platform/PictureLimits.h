#pragma once

#include "platform/LogCategories.h"

#include <QByteArray>
#include <QSize>

#include <memory>

class QIODevice;
class QImageReader;

namespace muralis {

// The limits every picture read keeps to. A picture's header tells its size before
// anything is decoded: one of more than MaxPixels is refused there, as decoding it
// would keep a core busy for many seconds (a 50000 x 50000 PNG is a few megabytes).
// Pictures from the network are read through a stoppable buffer, whose reads fail
// once the program ends, so that no decode holds up the quit.
class PictureLimits final {
public:
    // Larger than any photo of the catalogue (12000 x 8000) or wallpaper a screen shows.
    static constexpr qint64 MaxPixels = 150'000'000;

    // Whether a picture of `size` may be decoded; a size the header does not tell is
    // left to the decoder's own allocation limit.
    static bool allows(const QSize& size);
    // The same, for the picture `reader` is about to read; says why not in the log under `area`.
    static bool allows(QImageReader& reader, LogArea area);

    // A read-only device over `bytes` whose reads fail while decoding is stopped.
    static std::unique_ptr<QIODevice> stoppableBuffer(const QByteArray& bytes);
    // While stopped, every decode reading through a stoppable buffer ends at its next read.
    static void stopDecoding();
    static void resumeDecoding();
    static bool decodingStopped();
};

} // namespace muralis
