// Decoded video frames become pictures by the program's own conversion, on worker
// threads: the colours of each YUV layout decoders give, in the frame's colour
// space and range, and nothing made there that belongs to the GUI thread (Qt's own
// conversion makes an offscreen surface and per-thread state of the thread that
// asks, and says so).

#include "kit/VideoFrameImage.h"
#include "kit/VideoPlayer.h"
#include "kit/VideoPlayerView.h"
#include "platform/QtScheduler.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QSet>
#include <QVideoFrameFormat>
#include <QVideoSink>

namespace tst_videoframeimage {

using namespace muralis;
using namespace muralis::test;

namespace {

using Format = QVideoFrameFormat::PixelFormat;
// Checks that VideoFrameImage::convert turns decoded video frames into QImages with the right
// colours, and that VideoPlayerView shows a player's frames. splitFrame writes a frame whose left
// and right halves hold two given YUV colours in whichever layout is asked for. The data-driven
// test passes that frame through convert and samples each half against red and blue. Two more
// tests drive a VideoPlayerView through a VideoPlayer's sink on a real QtScheduler. One captures
// the log and looks for graphics-state messages after the scheduler is gone; the other records
// each shown picture's address to count the distinct buffers the view writes into.
struct Yuv {
    int y, cb, cr;
};

// A frame of `format` whose left half holds `left` and right half `right`.
QVideoFrame splitFrame(Format format, Yuv left, Yuv right, QVideoFrameFormat::ColorSpace space,
                       QVideoFrameFormat::ColorRange range, QSize size = QSize(64, 16))
{
    // The colour space and range are stamped on the frame's own format, so convert has to read
    // them from the frame rather than from an argument.
    QVideoFrameFormat shape(size, format);
    shape.setColorSpace(space);
    shape.setColorRange(range);
    QVideoFrame frame(shape);
    // A frame that cannot be mapped for writing comes back default-constructed, which the caller's
    // isValid check then rejects.
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // Columns left of half the width take `left` and the rest take `right`; with the default width
    // of 64 that is x 0 to 31 and x 32 to 63.
    auto at = [&](int x) { return x < size.width() / 2 ? left : right; };
    for (int row = 0; row < size.height(); ++row) {
        uchar* p0 = frame.bits(0) + row * frame.bytesPerLine(0);
        for (int x = 0; x < size.width(); ++x) {
            const Yuv c = at(x);
            switch (format) {
            case QVideoFrameFormat::Format_P010:
                // P010 holds 16-bit samples, so shifting the 8-bit value into the top byte keeps
                // its level; luma 63, for example, becomes 16128 of 65535.
                reinterpret_cast<quint16*>(p0)[x] = quint16(c.y << 8);
                break;
            case QVideoFrameFormat::Format_UYVY:
                // UYVY packs two pixels in four bytes as Cb Y Cr Y. Each pixel's luma sits at its
                // odd byte, and its even byte carries Cb for an even x and Cr for an odd x, so
                // each pixel pair shares one Cb and one Cr. Because the halves split at the even
                // column 32, no pair straddles both colours.
                p0[x * 2 + 1] = uchar(c.y);
                p0[x * 2] = uchar(x % 2 ? c.cr : c.cb);
                break;
            case QVideoFrameFormat::Format_YUYV:
                // YUYV is the same packing with luma first in each two-byte slot: Y Cb Y Cr.
                p0[x * 2] = uchar(c.y);
                p0[x * 2 + 1] = uchar(x % 2 ? c.cr : c.cb);
                break;
            default:
                // The 8-bit planar and semi-planar layouts keep one luma byte per pixel in plane
                // 0.
                p0[x] = uchar(c.y);
            }
        }
        // Chroma in the 4:2:0 layouts is subsampled two by two, so it is written once per pair of
        // rows, on the even one. Row 7 of 16, for example, is coloured by chroma row 3, which row
        // 6 writes.
        if (row % 2)
            continue;
        const int chromaRow = row / 2;
        // There is one chroma sample per two columns, coloured by the pair's left pixel. The
        // packed layouts fall to the default case here and write nothing.
        for (int pair = 0; pair < size.width() / 2; ++pair) {
            const Yuv c = at(pair * 2);
            switch (format) {
            case QVideoFrameFormat::Format_P010: {
                // P010's second plane interleaves a 16-bit Cb and Cr for each pixel pair, so the
                // pair's samples start at index pair * 2.
                auto* p1 = reinterpret_cast<quint16*>(frame.bits(1) + chromaRow * frame.bytesPerLine(1)) + pair * 2;
                p1[0] = quint16(c.cb << 8);
                p1[1] = quint16(c.cr << 8);
                break;
            }
            case QVideoFrameFormat::Format_YUV420P:
            case QVideoFrameFormat::Format_YV12: {
                const bool yv12 = format == QVideoFrameFormat::Format_YV12;
                // I420 keeps Cb in plane 1 and Cr in plane 2, and YV12 swaps the two planes, so
                // the plane index is chosen per format for each component.
                frame.bits(yv12 ? 2 : 1)[chromaRow * frame.bytesPerLine(yv12 ? 2 : 1) + pair] = uchar(c.cb);
                frame.bits(yv12 ? 1 : 2)[chromaRow * frame.bytesPerLine(yv12 ? 1 : 2) + pair] = uchar(c.cr);
                break;
            }
            case QVideoFrameFormat::Format_NV12:
            case QVideoFrameFormat::Format_NV21: {
                const bool nv21 = format == QVideoFrameFormat::Format_NV21;
                uchar* p1 = frame.bits(1) + chromaRow * frame.bytesPerLine(1) + pair * 2;
                // NV12 interleaves Cb then Cr in plane 1; NV21 stores Cr first.
                p1[nv21 ? 1 : 0] = uchar(c.cb);
                p1[nv21 ? 0 : 1] = uchar(c.cr);
                break;
            }
            default:
                break;
            }
        }
    }
    frame.unmap();
    return frame;
}

// Colours match when each of red, green and blue differs by at most the tolerance, 6 by default,
// which leaves room for rounding in the YUV-to-RGB arithmetic.
bool near(QColor actual, QColor expected, int tolerance = 6)
{
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
        && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

// Prints a colour as "(r, g, b)" for the message of a failed check.
QString describe(QColor c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Red and blue in the standards' own numbers.
const Yuv kRed709{63, 102, 240};
const Yuv kBlue709{32, 240, 118};
const Yuv kRed601{81, 90, 240};
const Yuv kBlue601{41, 240, 110};
const Yuv kRed601Full{76, 85, 255};
const Yuv kBlue601Full{29, 255, 107};

} // namespace

class TestVideoFrameImage : public QObject {
    Q_OBJECT
private slots:
    // Each row names a layout, the colour space and range stamped on the frame, and red and blue
    // expressed in that space and range. The last row leaves the space undefined and expects the
    // BT.601 numbers to come out as red and blue.
    void yuvLayoutsGiveTheirColours_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<QVideoFrameFormat::ColorSpace>("space");
        QTest::addColumn<QVideoFrameFormat::ColorRange>("range");
        QTest::addColumn<Yuv>("left");
        QTest::addColumn<Yuv>("right");
        const auto bt709 = QVideoFrameFormat::ColorSpace_BT709;
        const auto bt601 = QVideoFrameFormat::ColorSpace_BT601;
        const auto video = QVideoFrameFormat::ColorRange_Video;
        QTest::newRow("I420, BT.709") << QVideoFrameFormat::Format_YUV420P << bt709 << video << kRed709 << kBlue709;
        QTest::newRow("YV12 (chroma planes swapped)")
            << QVideoFrameFormat::Format_YV12 << bt709 << video << kRed709 << kBlue709;
        QTest::newRow("NV12") << QVideoFrameFormat::Format_NV12 << bt709 << video << kRed709 << kBlue709;
        QTest::newRow("NV21") << QVideoFrameFormat::Format_NV21 << bt709 << video << kRed709 << kBlue709;
        QTest::newRow("UYVY") << QVideoFrameFormat::Format_UYVY << bt709 << video << kRed709 << kBlue709;
        QTest::newRow("YUYV") << QVideoFrameFormat::Format_YUYV << bt709 << video << kRed709 << kBlue709;
        QTest::newRow("P010, 10 bits") << QVideoFrameFormat::Format_P010 << bt709 << video << kRed709 << kBlue709;
        QTest::newRow("I420, BT.601") << QVideoFrameFormat::Format_YUV420P << bt601 << video << kRed601 << kBlue601;
        QTest::newRow("I420, BT.601 full range") << QVideoFrameFormat::Format_YUV420P << bt601
                                                 << QVideoFrameFormat::ColorRange_Full << kRed601Full << kBlue601Full;
        QTest::newRow("unknown colour space reads as BT.601")
            << QVideoFrameFormat::Format_NV12 << QVideoFrameFormat::ColorSpace_Undefined << video << kRed601
            << kBlue601;
    }
    void yuvLayoutsGiveTheirColours()
    {
        QFETCH(Format, format);
        QFETCH(QVideoFrameFormat::ColorSpace, space);
        QFETCH(QVideoFrameFormat::ColorRange, range);
        QFETCH(Yuv, left);
        QFETCH(Yuv, right);
        const QVideoFrame frame = splitFrame(format, left, right, space, range);
        QVERIFY(frame.isValid());
        // The layout must be reported as convertible before convert is asked to convert it.
        QVERIFY(VideoFrameImage::converts(format));
        const QImage image = VideoFrameImage::convert(frame);
        // The picture keeps the frame's size of 64 by 16, with no scaling.
        QCOMPARE(image.size(), frame.size());
        // Rows 0, 7 and 15 are the first row, an odd middle row and the last row, so both the rows
        // that write chroma and the rows that borrow it are checked. Columns 3 and 60 sit well
        // inside each half, away from the split at 32.
        for (int y : {0, 7, 15}) {
            const QColor l = image.pixelColor(3, y), r = image.pixelColor(60, y);
            QVERIFY2(near(l, Qt::red), qPrintable(describe(l)));
            QVERIFY2(near(r, Qt::blue), qPrintable(describe(r)));
        }
    }

    void rgbFramesAndOthers()
    {
        QImage picture(8, 4, QImage::Format_RGB32);
        picture.fill(QColor(10, 200, 30));
        // The frame has the picture's 8 by 4 size, in a BGRX layout.
        QVideoFrame frame(QVideoFrameFormat(picture.size(), QVideoFrameFormat::Format_BGRX8888));
        QVERIFY(frame.map(QVideoFrame::WriteOnly));
        // Each of the 4 rows copies 8 pixels of 4 bytes, 32 bytes in all, starting at the frame's
        // own line stride, which may exceed 32.
        for (int y = 0; y < picture.height(); ++y)
            memcpy(frame.bits(0) + y * frame.bytesPerLine(0), picture.constScanLine(y), 8 * 4);
        frame.unmap();
        // An inner pixel must come back within the default tolerance of the colour that was filled
        // in.
        QVERIFY(near(VideoFrameImage::convert(frame).pixelColor(4, 2), QColor(10, 200, 30)));
        // A format it does not read: nothing, and the caller knows beforehand.
        QVERIFY(!VideoFrameImage::converts(QVideoFrameFormat::Format_Jpeg));
        // AYUV, although a YUV layout, is also declined.
        QVERIFY(!VideoFrameImage::converts(QVideoFrameFormat::Format_AYUV));
        // A default-constructed frame yields a null image.
        QVERIFY(VideoFrameImage::convert(QVideoFrame()).isNull());
    }

    // A preview's frames are converted on real worker threads, and nothing there
    // asks for graphics state of its own (no "QOffscreenSurface ... outside the GUI
    // thread", no per-thread conversion state that outlives the threads at exit).
    void viewConvertsOnWorkersWithoutGraphicsState()
    {
        // The capture is made before the inner block, so it also holds what is logged while the
        // scheduler, window and view are destroyed.
        LogCapture log;
        {
            // The scheduler, window and view live in this block so that all of them are gone
            // before the log is searched.
            QtScheduler scheduler;
            QWidget window;
            window.resize(120, 80);
            auto* view = new VideoPlayerView(scheduler, &window);
            view->setGeometry(0, 0, 120, 80);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // A player with an empty URL plays nothing itself; the test feeds its sink by hand.
            auto player = std::make_shared<VideoPlayer>(QUrl());
            view->setPlayer(player);
            for (int i = 0; i < 8; ++i) {
                // The painted count is read before the frame goes in, so the wait below can only
                // be satisfied by this frame's paint.
                const qint64 painted = view->paintedFrames();
                player->videoSink()->setVideoFrame(splitFrame(QVideoFrameFormat::Format_YUV420P, kRed709, kRed709,
                                                              QVideoFrameFormat::ColorSpace_BT709,
                                                              QVideoFrameFormat::ColorRange_Video, {320, 180}));
                // Each frame is converted on a worker and painted before the next comes.
                QVERIFY(QTest::qWaitFor([&] { return view->paintedFrames() > painted; }, 5000));
            }
            // The view's picture has the view's size of 120 by 80, not the frame's 320 by 180, and
            // is red at its centre.
            QVERIFY(near(view->currentImage().pixelColor(60, 40), Qt::red));
            QCOMPARE(view->currentImage().size(), QSize(120, 80));
            // Background work is finished while the scheduler still exists, before the block ends.
            scheduler.finishBackgroundWork();
        }
        // Any of these words in the log fails the test, and the failure names the word that was
        // found.
        for (const char* said : {"QOffscreenSurface", "Expect failures", "RHI", "QThreadStorage"})
            QVERIFY2(log.count(QLatin1String(said)) == 0, said);
    }

    // Frame after frame, the view writes into the same few pictures instead of a new
    // one each time; each frame shows, filling the view with its centre kept.
    void viewReusesItsPictures()
    {
        QtScheduler scheduler;
        QWidget window;
        window.resize(160, 90);
        auto* view = new VideoPlayerView(scheduler, &window);
        view->setGeometry(0, 0, 160, 90);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto player = std::make_shared<VideoPlayer>(QUrl());
        view->setPlayer(player);
        // Addresses of the pictures shown, one entry per distinct buffer.
        QSet<const uchar*> pictures;
        for (int i = 0; i < 12; ++i) {
            // A 4:3 frame in a 16:9 view: its top and bottom are cut, its sides stay.
            const bool even = i % 2 == 0;
            // The colours swap sides on every frame, so each frame changes the picture and the
            // wait below can tell that it arrived. Filling the 160-pixel width scales the 320 by
            // 240 frame to 160 by 120, which cuts 15 rows from the top and the bottom. Columns 2
            // and 157 at row 45 therefore fall in the frame's left and right halves.
            player->videoSink()->setVideoFrame(
                splitFrame(QVideoFrameFormat::Format_YUV420P, even ? kRed709 : kBlue709, even ? kBlue709 : kRed709,
                           QVideoFrameFormat::ColorSpace_BT709, QVideoFrameFormat::ColorRange_Video, {320, 240}));
            QVERIFY(QTest::qWaitFor(
                [&] { return near(view->currentImage().pixelColor(2, 45), even ? Qt::red : Qt::blue); }, 5000));
            QVERIFY(near(view->currentImage().pixelColor(157, 45), even ? Qt::blue : Qt::red));
            pictures.insert(view->currentImage().constBits());
        }
        // At most three distinct buffers may appear over the 12 frames; on failure the count is
        // printed.
        QVERIFY2(pictures.size() <= 3, qPrintable(QString::number(pictures.size())));
        scheduler.finishBackgroundWork();
    }
};

MURALIS_TEST_MAIN(TestVideoFrameImage)

} // namespace tst_videoframeimage

#include "tst_videoframeimage.moc"
