#pragma once

#include <QRect>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

struct SwsContext;

namespace muralis {

class PlaneEnlarger;

// Turns decoded video pictures into 32-bit pixels of a given size (blue, green, red
// and a fourth byte, in memory order), cropped to the target's proportions with the
// centre kept, in the colours the video declares. It takes the cheapest road that
// keeps the picture sharp, measured on 720p, 1080p and 2160p pictures:
// - at the same size, libswscale's unscaled converter alone (its vector code); 10-bit
//   4:2:0 pictures narrowed to 8 bits a band of rows at a time into it, which takes
//   its fast converter; a picture a few pixels larger or smaller than the target is
//   cropped, or given a border of its edge pixels, rather than rescaled; 8-bit 4:4:4,
//   for which libswscale has no fast converter, by the program's own on every road;
// - at exactly half or twice the size (a 2160p video on a 1080p screen, a 1080p video
//   on a 2160p screen), the planes are halved (each 2×2 block averaged) or doubled
//   (bilinear) by the program's own code, a band of rows at a time, into the
//   unscaled converter: about three times cheaper than libswscale's scaled path;
// - enlarged by another ratio (a 1080p video on a 1440p screen, 720p on 1080p), the
//   planes of 8-bit planar pictures are enlarged (bilinear) by the program's own
//   vector code (PlaneEnlarger, on processors with SSSE3), a band of rows at a time,
//   into the unscaled converter: about 1.5 times cheaper than libswscale's scaled path;
// - at any other size, libswscale scales the planes (bilinear; its fast bilinear when
//   enlarging) into the unscaled converter: about twice as cheap as its scaled
//   conversion straight to 32-bit pixels.
// One picture at a time; any thread.
class FrameScaler final {
public:
    // The margins to cut from a picture of `videoSize` so that, scaled, it fills an
    // area of `areaSize` with its centre kept.
    struct Crop {
        int left = 0, right = 0, top = 0, bottom = 0;
        bool operator==(const Crop&) const = default;
    };
    static Crop fillCrop(const QSize& videoSize, const QSize& areaSize);

    enum class Path { unscaled, halved, doubled, enlarged, scaled };

    // The colours a video declares: its matrix (one of libswscale's SWS_CS_ values)
    // and whether its samples use the whole range.
    struct Colours {
        int matrix = 0;
        bool fullRange = false;
    };

    // Pictures of `format` (an AVPixelFormat) and `videoSize` into pixels of `target`;
    // `opaque` writes 255 into the fourth byte (a picture with an alpha channel),
    // otherwise it is left undefined (a display's unused byte). isValid() says
    // whether the conversion could be set up.
    FrameScaler(int format, const QSize& videoSize, const QSize& target, Colours colours, bool opaque = false);
    ~FrameScaler();
    FrameScaler(const FrameScaler&) = delete;
    FrameScaler& operator=(const FrameScaler&) = delete;

    bool isValid() const { return m_convert != nullptr; }
    Path path() const { return m_path; }
    int format() const { return m_format; }
    QSize videoSize() const { return m_videoSize; }
    QSize target() const { return m_target; }
    Colours colours() const { return m_colours; }
    Crop crop() const { return m_crop; }

    // Writes the picture held in `planes` (the whole picture's planes, `strides` bytes
    // a row) into `pixels`, `stride` bytes a row, with TailBytes of room after the
    // last row.
    void scale(const uint8_t* const planes[4], const int strides[4], unsigned char* pixels, int stride);

    // Bytes of memory the pixels need after their last row: the conversion's vector
    // code writes whole blocks of pixels, a little past the end of a row whose width
    // is not a multiple of the block.
    static constexpr int TailBytes = 4096;

    // The colours of 8-bit 4:4:4 pictures, which the scaler converts itself: the
    // luma's offset and scale and the chroma's weights, in 1/8192.
    struct Coefficients {
        int yOffset = 16;
        int y = 0;
        int rv = 0, gu = 0, gv = 0, bu = 0;
    };

private:
    struct Planes;

    // Converts rows [first, first + rows) of the picture held in `planes` (from row
    // `first`) into the same rows of `pixels`, which start at the converted part.
    void convertSlice(const uint8_t* const planes[4], const int strides[4], int first, int rows, unsigned char* pixels,
                      int stride);

    int m_format = -1;
    QSize m_videoSize;
    QSize m_target;
    Colours m_colours;
    Crop m_crop;
    QRect m_inner;         // where the converted picture goes in the target (all of it but for a border)
    bool m_narrow = false; // 10-bit planes narrowed to 8 bits a band at a time, on the unscaled path
    bool m_own444 = false; // 8-bit 4:4:4 converted into pixels by the scaler's own code
    Coefficients m_coefficients;
    Path m_path = Path::unscaled;
    SwsContext* m_resize = nullptr;         // the scaled path's first step
    SwsContext* m_convert = nullptr;        // into the pixels, unscaled
    std::unique_ptr<Planes> m_middle;       // the planes between the two steps
    std::vector<PlaneEnlarger> m_enlargers; // the enlarged path's, one per plane
};

} // namespace muralis
