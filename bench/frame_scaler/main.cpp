// Processor time of turning one decoded 4:2:0 picture into a screen's pixels on each
// road FrameScaler takes (unscaled; planes halved, doubled or enlarged by the program,
// or scaled by libswscale, each into the unscaled converter), beside libswscale's own
// scaled conversion straight into the pixels for the same sizes, measured in one run:
//
//   make bench && build-release/bench/bench_frame_scaler [--frames 120]
//
// Each figure is the median of five runs of `--frames` conversions, in milliseconds
// of this thread's processor time per picture.
//
// With pixman, a second table sets the program's scaling against the compositor's
// (what `wp_viewporter` would hand over): a software compositor such as sway's pixman
// renderer drawing the picture onto the screen, scaled (bilinear and nearest) from a
// picture of the video's size that the program converted unscaled, or unscaled from a
// picture of the screen's size as the program sends it now.

#include "base/FrameScaler.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QSize>
#include <QString>
#include <QTextStream>
#include <QThread>

#ifdef MURALIS_BENCH_PIXMAN
#include <pixman.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

using namespace muralis;

namespace {

// Reads the CPU time consumed so far by the calling thread alone, so work done by other threads of
// the process is not counted. Seconds and nanoseconds are folded into one double.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A 4:2:0 picture with soft detail in every plane.
struct Picture {
    // 4:2:0 unless `fullChroma` (4:4:4); samples of `bytes` bytes (2: 10 bits, little-endian).
    explicit Picture(QSize pictureSize, bool fullChroma = false, int bytes = 1) : size(pictureSize)
    {
        // Plane 0 is luma at full size. Planes 1 and 2 are halved with rounding up unless
        // `fullChroma` is set. For example, 1917×1079 gives chroma planes of 959×540.
        for (int p = 0; p < 3; ++p) {
            const int width = p && !fullChroma ? (size.width() + 1) / 2 : size.width();
            const int height = p && !fullChroma ? (size.height() + 1) / 2 : size.height();
            // Rounds each row's byte count up to a multiple of 64. For example, 959 one-byte
            // samples give (959 + 63) & ~63 = 960, while 1920 two-byte samples give 3840
            // unchanged.
            strides[p] = (width * bytes + 63) & ~63;
            // Allocates 4096 spare bytes beyond the last row. The product is taken in size_t.
            data[p].resize(size_t(strides[p]) * size_t(height) + 4096);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // sin·cos lies in [-1, 1], so the value stays in 38..218 and fits a byte. The
                    // horizontal frequency grows with the plane index, so the three planes differ.
                    const auto value = uint8_t(128 + 90 * std::sin(x * (0.05 + 0.02 * p)) * std::cos(y * 0.03));
                    uint8_t* at = &data[p][size_t(y) * size_t(strides[p]) + size_t(x) * size_t(bytes)];
                    if (bytes == 2) {
                        // Shifting the 8-bit value left by two puts it in 152..872, inside 10
                        // bits. memcpy writes the host's byte order without an unaligned 16-bit
                        // store.
                        const auto deep = uint16_t(value << 2);
                        std::memcpy(at, &deep, 2);
                    } else {
                        *at = value;
                    }
                }
        }
    }
    QSize size;
    std::vector<uint8_t> data[3];
    // Holds four entries because libswscale takes four plane pointers and strides. The fourth
    // stride stays 0 and the fourth pointer stays null.
    int strides[4]{};
    const uint8_t* planes[4]{};
    // Refreshes the plane pointers from the vectors on every call and returns the array that both
    // FrameScaler::scale and sws_scale read.
    const uint8_t* const* pointers()
    {
        for (int p = 0; p < 3; ++p)
            planes[p] = data[p].data();
        return planes;
    }
};

// Takes the list by value and sorts the copy. With five runs it returns index 2, the middle one.
// With an even count it would return the upper of the two middle values.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Milliseconds of processor time per call of `convert`, the median of five runs of `frames`.
double measure(int frames, const std::function<void()>& convert)
{
    // This untimed call is excluded from the five runs, so one-off set-up does not weigh on the
    // median.
    convert(); // set-up and first touch of the memory
    QList<double> runs;
    for (int run = 0; run < 5; ++run) {
        const double start = threadSeconds();
        for (int i = 0; i < frames; ++i)
            convert();
        // Converts to milliseconds per conversion. For example, 0.6 s of thread time over 120
        // frames records 5.0.
        runs.append((threadSeconds() - start) * 1000.0 / frames);
    }
    return median(runs);
}

// Maps the road FrameScaler chose to its label in the table. A value outside the five listed ones
// falls through to "?".
const char* pathName(FrameScaler::Path path)
{
    switch (path) {
    case FrameScaler::Path::unscaled:
        return "unscaled";
    case FrameScaler::Path::halved:
        return "planes halved";
    case FrameScaler::Path::doubled:
        return "planes doubled";
    case FrameScaler::Path::enlarged:
        return "planes enlarged";
    case FrameScaler::Path::scaled:
        return "planes scaled by libswscale";
    }
    return "?";
}

// Returns the first three space-separated fields of /proc/loadavg (the 1, 5 and 15 minute
// averages), or "?" when the file cannot be opened.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
                                          : QStringLiteral("?");
}

#ifdef MURALIS_BENCH_PIXMAN
// Milliseconds per frame of a software compositor drawing a `picture`-sized XRGB picture
// onto a `screen`-sized output, scaled with `filter` when the sizes differ.
double compositorDraws(int frames, QSize picture, QSize screen, pixman_filter_t filter)
{
    // Null bits with a stride of 0 let pixman allocate both images itself. Both are released with
    // pixman_image_unref after measuring.
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_x8r8g8b8, picture.width(), picture.height(), nullptr, 0);
    pixman_image_t* output = pixman_image_create_bits(PIXMAN_x8r8g8b8, screen.width(), screen.height(), nullptr, 0);
    auto* pixels = reinterpret_cast<uint8_t*>(pixman_image_get_data(source));
    // Fills every byte of the source with a varying pattern, so the filter works on non-uniform
    // input.
    for (int i = 0; i < picture.width() * picture.height() * 4; ++i)
        pixels[i] = uint8_t(i * 7 + i / 4093);
    if (picture != screen) {
        pixman_transform_t transform;
        // Pixman's transform maps output coordinates to source coordinates, so the factor is
        // picture over screen. For example, 1920 → 3840 gives 0.5. PAD repeats the edge pixels for
        // samples that fall past the border.
        pixman_transform_init_scale(&transform, pixman_double_to_fixed(double(picture.width()) / screen.width()),
                                    pixman_double_to_fixed(double(picture.height()) / screen.height()));
        pixman_image_set_transform(source, &transform);
        pixman_image_set_filter(source, filter, nullptr, 0);
        pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
    }
    const double ms = measure(frames, [&] {
        // PIXMAN_OP_SRC copies without blending, over the whole screen rectangle, once per
        // measured frame.
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, output, 0, 0, 0, 0, 0, 0, screen.width(),
                                 screen.height());
    });
    pixman_image_unref(source);
    pixman_image_unref(output);
    return ms;
}
#endif

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Index 0 is the program's own path, so `at > 0` only accepts a real option. A missing value
    // leaves 120. A non-numeric value gives toInt 0, which std::max raises to 1.
    const int at = int(args.indexOf(QStringLiteral("--frames")));
    const int frames = at > 0 && at + 1 < args.size() ? std::max(1, args.at(at + 1).toInt()) : 120;
    QTextStream out(stdout);
    const QString loadBefore = loadAverage();
    struct Case {
        QSize video, screen;
    };
    // The cases are equal sizes, exact halving and doubling, and the non-integer ratios 1920→2560,
    // 3840→2560, 1280→1920 and 1280→3840.
    const QList<Case> cases{{{1920, 1080}, {1920, 1080}}, {{3840, 2160}, {1920, 1080}}, {{1920, 1080}, {3840, 2160}},
                            {{1920, 1080}, {2560, 1440}}, {{3840, 2160}, {2560, 1440}}, {{1280, 720}, {1920, 1080}},
                            {{1280, 720}, {3840, 2160}}};
    out << "| picture → screen | road | ms per picture | libswscale bilinear straight to pixels | its fast "
           "bilinear |\n|---|---|---|---|---|\n";
    for (const Case& c : cases) {
        Picture picture(c.video);
        // Allocates 4 bytes per pixel at the screen's size plus FrameScaler::TailBytes. The rows
        // are packed at width × 4.
        std::vector<unsigned char> pixels(size_t(c.screen.width()) * size_t(c.screen.height()) * 4
                                          + FrameScaler::TailBytes);
        const int stride = c.screen.width() * 4;
        // Builds one FrameScaler per case. The road it settles on for these sizes is what
        // scaler.path() later reports.
        FrameScaler scaler(AV_PIX_FMT_YUV420P, c.video, c.screen, {SWS_CS_ITU709, false});
        const double ours
            = measure(frames, [&] { scaler.scale(picture.pointers(), picture.strides, pixels.data(), stride); });
        // Builds a fresh libswscale context for each flag, converting straight to BGR0 at the
        // screen's size into the same pixel buffer. Each context is freed after its measurement.
        auto direct = [&](int flags) {
            SwsContext* context
                = sws_getContext(c.video.width(), c.video.height(), AV_PIX_FMT_YUV420P, c.screen.width(),
                                 c.screen.height(), AV_PIX_FMT_BGR0, flags, nullptr, nullptr, nullptr);
            uint8_t* target[4]{pixels.data(), nullptr, nullptr, nullptr};
            const int targetStrides[4]{stride, 0, 0, 0};
            const double ms = measure(frames, [&] {
                sws_scale(context, picture.pointers(), picture.strides, 0, c.video.height(), target, targetStrides);
            });
            sws_freeContext(context);
            return ms;
        };
        // When the sizes are equal, both libswscale columns print "-" and direct() is never
        // called.
        const bool same = c.video == c.screen;
        out << "| " << c.video.width() << "×" << c.video.height() << " → " << c.screen.width() << "×"
            << c.screen.height() << " | " << pathName(scaler.path()) << " | " << QString::number(ours, 'f', 2) << " | "
            << (same ? QStringLiteral("-") : QString::number(direct(SWS_BILINEAR), 'f', 2)) << " | "
            << (same ? QStringLiteral("-") : QString::number(direct(SWS_FAST_BILINEAR), 'f', 2)) << " |\n";
        out.flush();
    }
    // The layouts libswscale has no fast converter for, and a size a few pixels off the screen's.
    struct Layout {
        const char* name;
        AVPixelFormat format;
        QSize video, screen;
        bool fullChroma;
        int bytes;
    };
    // Three 1920×1080 layouts differ in chroma and depth. The last row feeds a 1917×1079 picture
    // to a 1920×1080 screen.
    const QList<Layout> layouts{
        {"8-bit 4:2:0", AV_PIX_FMT_YUV420P, {1920, 1080}, {1920, 1080}, false, 1},
        {"8-bit 4:4:4", AV_PIX_FMT_YUV444P, {1920, 1080}, {1920, 1080}, true, 1},
        {"10-bit 4:2:0", AV_PIX_FMT_YUV420P10LE, {1920, 1080}, {1920, 1080}, false, 2},
        {"8-bit 4:2:0", AV_PIX_FMT_YUV420P, {1917, 1079}, {1920, 1080}, false, 1},
    };
    out << "\n| picture → screen | layout | road | ms per picture | libswscale straight to pixels |\n"
           "|---|---|---|---|---|\n";
    for (const Layout& l : layouts) {
        // fullChroma and bytes are set to match each row's pixel format, so the plane sizes agree
        // with what FrameScaler and libswscale expect.
        Picture picture(l.video, l.fullChroma, l.bytes);
        std::vector<unsigned char> pixels(size_t(l.screen.width()) * size_t(l.screen.height()) * 4
                                          + FrameScaler::TailBytes);
        const int stride = l.screen.width() * 4;
        FrameScaler scaler(l.format, l.video, l.screen, {SWS_CS_ITU709, false});
        const double ours
            = measure(frames, [&] { scaler.scale(picture.pointers(), picture.strides, pixels.data(), stride); });
        // Only SWS_BILINEAR is measured here, unlike the first table's two flags.
        SwsContext* context
            = sws_getContext(l.video.width(), l.video.height(), l.format, l.screen.width(), l.screen.height(),
                             AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
        uint8_t* target[4]{pixels.data(), nullptr, nullptr, nullptr};
        const int targetStrides[4]{stride, 0, 0, 0};
        const double theirs = measure(frames, [&] {
            sws_scale(context, picture.pointers(), picture.strides, 0, l.video.height(), target, targetStrides);
        });
        sws_freeContext(context);
        out << "| " << l.video.width() << "×" << l.video.height() << " → " << l.screen.width() << "×"
            << l.screen.height() << " | " << l.name << " | " << pathName(scaler.path()) << " | "
            << QString::number(ours, 'f', 2) << " | " << QString::number(theirs, 'f', 2) << " |\n";
        out.flush();
    }
#ifdef MURALIS_BENCH_PIXMAN
    out << "\n| picture → screen | the program scales, the compositor draws unscaled | the program converts at the "
           "picture's size, the compositor scales bilinear | the same, the compositor scales nearest |\n"
           "|---|---|---|---|\n";
    for (const Case& c : cases) {
        // The compositor table covers only cases that scale.
        if (c.video == c.screen)
            continue;
        Picture picture(c.video);
        // One buffer receives both the screen-sized and the video-sized conversion, so it takes
        // the larger width and the larger height. For example, 3840×2160 and 1920×1080 give
        // 3840×2160.
        const QSize larger = c.video.expandedTo(c.screen);
        std::vector<unsigned char> pixels(size_t(larger.width()) * size_t(larger.height()) * 4
                                          + FrameScaler::TailBytes);
        // Each call builds its own scaler from the video's size to `to`, with rows packed at
        // to.width() × 4.
        auto convert = [&](QSize to) {
            FrameScaler scaler(AV_PIX_FMT_YUV420P, c.video, to, {SWS_CS_ITU709, false});
            return measure(frames,
                           [&] { scaler.scale(picture.pointers(), picture.strides, pixels.data(), to.width() * 4); });
        };
        const double programScales = convert(c.screen);
        const double programConverts = convert(c.video);
        // Source and output are the same size here, so no transform or filter is set and the
        // nearest argument has no effect.
        const double drawn = compositorDraws(frames, c.screen, c.screen, PIXMAN_FILTER_NEAREST);
        const double bilinear = compositorDraws(frames, c.video, c.screen, PIXMAN_FILTER_BILINEAR);
        const double nearest = compositorDraws(frames, c.video, c.screen, PIXMAN_FILTER_NEAREST);
        // Formats the total followed by its two parts, for example "3.10 (2.00 + 1.10)".
        auto sum = [](double program, double compositor) -> QString {
            return QString::number(program + compositor, 'f', 2) + QStringLiteral(" (")
                + QString::number(program, 'f', 2) + QStringLiteral(" + ") + QString::number(compositor, 'f', 2)
                + QStringLiteral(")");
        };
        out << "| " << c.video.width() << "×" << c.video.height() << " → " << c.screen.width() << "×"
            << c.screen.height() << " | " << sum(programScales, drawn) << " | " << sum(programConverts, bilinear)
            << " | " << sum(programConverts, nearest) << " |\n";
        out.flush();
    }
#endif
    // Prints the thread count and the load average before and after the run, to show how busy the
    // machine was while the figures were taken.
    out << "\n"
        << QThread::idealThreadCount() << " threads; load average " << loadBefore << " before, " << loadAverage()
        << " after\n";
    return 0;
}
