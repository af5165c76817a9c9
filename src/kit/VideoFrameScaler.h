#pragma once

#include <QImage>
#include <QList>
#include <QVideoFrame>

#include <memory>

namespace muralis {

class FrameScaler;

// Turns the frames of one video into pictures of one size, filling it (cropped to
// its proportions with the centre kept), with libswscale like the video wallpaper
// (FrameScaler) and in the frame's colour space and range. The pictures are reused:
// a picture nothing else holds any more is written again instead of a new one
// being made for every frame. One frame at a time, on any thread (a worker).
class VideoFrameScaler final {
public:
    VideoFrameScaler();
    ~VideoFrameScaler();
    VideoFrameScaler(const VideoFrameScaler&) = delete;
    VideoFrameScaler& operator=(const VideoFrameScaler&) = delete;

    // Whether frames of `format` can be turned into pictures (the layouts decoders
    // give: planar, semi-planar and packed YUV of 8 to 16 bits, and 32-bit RGB).
    static bool converts(QVideoFrameFormat::PixelFormat format);

    // `frame` as an opaque RGB32 picture of `size`; null when the frame cannot be read.
    QImage scaled(const QVideoFrame& frame, const QSize& size);

private:
    // A picture of `size` that nothing else holds: one kept, or a new one.
    QImage freePicture(const QSize& size);

    std::unique_ptr<FrameScaler> m_scaler; // kept while frames keep their format, size and colours
    QList<QImage> m_pictures;              // every picture handed out, reused once let go
};

} // namespace muralis
