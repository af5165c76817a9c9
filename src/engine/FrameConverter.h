#pragma once

#include <QSize>

struct _GstVideoFrame;
struct _GstVideoInfo;
struct SwsContext;

namespace muralis {

// Turns decoded video frames into a surface's pixels in one pass with libswscale:
// cropped to the surface's proportions with the centre kept, scaled to its size and
// converted to its layout (32 bits: blue, green, red, unused), with the colours the
// video declares (BT.601, BT.709 or BT.2020, limited or full range). Measured here,
// it is about four times cheaper than GStreamer's own converter for the same work.
class FrameConverter final {
public:
    // The margins to cut from a frame of `videoSize` so that, scaled, it fills an area
    // of `areaSize` with its centre kept.
    struct Crop {
        int left = 0, right = 0, top = 0, bottom = 0;
        bool operator==(const Crop&) const = default;
    };
    static Crop fillCrop(const QSize& videoSize, const QSize& areaSize);

    // Whether frames of `format` (a GstVideoFormat) can be converted.
    static bool takes(int format);

    // Frames described by `source` into pictures of `target` pixels; isValid() says
    // whether the conversion could be set up.
    FrameConverter(const _GstVideoInfo& source, const QSize& target);
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    bool isValid() const { return m_context != nullptr; }
    QSize target() const { return m_target; }
    // Whether frames described by `source` are the ones this converter was made for.
    bool convertsFrom(const _GstVideoInfo& source) const;
    // Writes `frame` (mapped for reading) into `pixels`, `stride` bytes a row, with
    // FramePictures::TailBytes of room after the last row.
    void convert(const _GstVideoFrame& frame, unsigned char* pixels, int stride) const;

private:
    SwsContext* m_context = nullptr;
    QSize m_target;
    Crop m_crop;
    int m_format = 0;
    QSize m_videoSize;
    int m_matrix = 0;
    int m_range = 0;
};

} // namespace muralis
