#pragma once

#include "base/FrameScaler.h"

#include <QSize>

#include <memory>

struct _GstVideoFrame;
struct _GstVideoInfo;

namespace muralis {

// Turns decoded GStreamer video frames into a surface's pixels (32 bits: blue,
// green, red, unused): cropped to the surface's proportions with the centre kept,
// scaled to its size, with the colours the video declares (BT.601, BT.709 or BT.2020,
// limited or full range), through FrameScaler's cheapest sharp road. Measured here,
// libswscale is about four times cheaper than GStreamer's own converter for the
// same work.
class FrameConverter final {
public:
    // Whether frames of `format` (a GstVideoFormat) can be converted.
    static bool takes(int format);

    // Frames described by `source` into pictures of `target` pixels; isValid() says
    // whether the conversion could be set up.
    FrameConverter(const _GstVideoInfo& source, const QSize& target);
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    bool isValid() const { return m_scaler && m_scaler->isValid(); }
    QSize target() const { return m_target; }
    // How the frames are scaled.
    FrameScaler::Path path() const { return m_scaler ? m_scaler->path() : FrameScaler::Path::unscaled; }
    // Whether frames described by `source` are the ones this converter was made for.
    bool convertsFrom(const _GstVideoInfo& source) const;
    // Writes `frame` (mapped for reading) into `pixels`, `stride` bytes a row, with
    // FramePictures::TailBytes of room after the last row.
    void convert(const _GstVideoFrame& frame, unsigned char* pixels, int stride) const;

private:
    std::unique_ptr<FrameScaler> m_scaler;
    QSize m_target;
    int m_format = 0;
    QSize m_videoSize;
    FrameScaler::Colours m_colours;
};

} // namespace muralis
