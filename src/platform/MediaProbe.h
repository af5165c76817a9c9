#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace muralis {

// What the media stack tells about one file.
struct MediaInfo {
    enum class Outcome {
        video,        // read, and it holds a video stream
        noVideo,      // read, but it holds no video stream (sound only, or not media at all)
        undetermined, // the stack could not tell (it gave up in time)
        unreadable,   // the file could not be opened
    };
    Outcome outcome = Outcome::undetermined;
    QSize videoSize;                  // the first video stream's size as stored (no rotation applied)
    std::optional<qint64> durationMs; // when the file tells it
    bool hasDecoder = false;          // a decoder for the first video stream is installed
    QString error;                    // why it was not read, for log lines

    bool hasVideo() const { return outcome == Outcome::video; }
};

// Sizes, durations and single frames of video files, from the media stack inside
// the program (never an outside program per file). Every call is synchronous and
// may take a while: call it on a worker thread. Safe to call from several threads.
class MediaProbe {
public:
    virtual ~MediaProbe() = default;

    // How closely a frame follows the position asked for.
    enum class Seek {
        keyFrame, // the key frame at or before it: one frame decoded, as thumbnails want
        exact,    // the frame at it, decoding from the key frame before
    };

    virtual MediaInfo probe(const QString& path) = 0;
    // The picture at `positionMs` (a position past the end takes the middle of the
    // video), turned as the file says it is to be shown, and shrunk to fit within
    // `maxSize` when that is not empty. A null image when there is none, with the
    // reason in `error`; `gaveUp` tells whether the stack merely gave no answer in
    // time (a busy machine), which says nothing about the file.
    virtual QImage frameAt(const QString& path, qint64 positionMs, const QSize& maxSize, QString* error = nullptr,
                           Seek seek = Seek::keyFrame, bool* gaveUp = nullptr)
        = 0;
};

} // namespace muralis
