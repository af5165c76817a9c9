/*
 * Converts a frame at its own size through VideoFrameScaler, then mirrors and rotates the picture
 * as the frame's flags ask.
 */
#include "kit/VideoFrameImage.h"

#include "kit/VideoFrameScaler.h"

#include <QTransform>
#include <QVideoFrameFormat>

namespace muralis::VideoFrameImage {

bool converts(QVideoFrameFormat::PixelFormat format)
{
    return VideoFrameScaler::converts(format);
}

bool isTransformed(const QVideoFrame& frame)
{
    return frame.mirrored() || frame.surfaceFormat().isMirrored()
        || frame.surfaceFormat().scanLineDirection() == QVideoFrameFormat::BottomToTop
        || frame.rotationAngle() != QVideoFrame::Rotation0;
}

QImage convert(const QVideoFrame& frame)
{
    QImage image = VideoFrameScaler().scaled(frame, frame.size());
    // A null result, or a frame needing no transform, is returned as it stands.
    if (image.isNull() || !isTransformed(frame))
        return image;
    const bool flipX = frame.mirrored() || frame.surfaceFormat().isMirrored();
    const bool flipY = frame.surfaceFormat().scanLineDirection() == QVideoFrameFormat::BottomToTop;
    // Both flips are made in one copy, before the rotation.
    if (flipX || flipY)
        image = image.mirrored(flipX, flipY);
    if (frame.rotationAngle() != QVideoFrame::Rotation0)
        image = image.transformed(QTransform().rotate(qreal(frame.rotationAngle())));
    return image;
}

} // namespace muralis::VideoFrameImage
