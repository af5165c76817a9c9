#pragma once

#include <QImage>
#include <QVideoFrame>

namespace muralis {

// A decoded video frame as a picture, converted by the program itself with
// libswscale (VideoFrameScaler): QVideoFrame's own conversion builds graphics state
// of the thread that asks (an offscreen surface and a per-thread cache), which
// belongs to the GUI thread and outlives worker threads badly. Any thread.
namespace VideoFrameImage {

// The frame as an opaque RGB32 picture of its own size, in the frame's colour space
// and range, turned and mirrored as the frame says it is to be shown. Null for a
// format it does not read, or a frame that cannot be read.
QImage convert(const QVideoFrame& frame);

// Whether convert() reads frames of `format`.
bool converts(QVideoFrameFormat::PixelFormat format);

// Whether a frame is to be shown turned or mirrored.
bool isTransformed(const QVideoFrame& frame);

} // namespace VideoFrameImage

} // namespace muralis
