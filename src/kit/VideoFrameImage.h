#pragma once

#include <QImage>
#include <QVideoFrame>

namespace muralis {

// A decoded video frame as a picture, converted by the program itself: QVideoFrame's
// own conversion builds graphics state of the thread that asks (an offscreen surface
// and a per-thread cache), which belongs to the GUI thread and outlives worker
// threads badly. Any thread.
namespace VideoFrameImage {

// The frame as an RGB32 (or premultiplied ARGB32) picture of its own size: RGB
// formats as they are, the YUV formats video decoders give (I420, YV12, NV12, NV21,
// UYVY, YUYV) with the frame's colour space and range. Null for another format, or
// a frame that cannot be read.
QImage convert(const QVideoFrame& frame);

// Whether convert() reads frames of `format`.
bool converts(QVideoFrameFormat::PixelFormat format);

} // namespace VideoFrameImage

} // namespace muralis
