/*
 * Tests of VideoSinkWidget: a frame handed to its video sink is converted through the scheduler,
 * then painted so it fills the whole widget, cropped rather than letterboxed. A frame with a red
 * left half and a blue right half makes both properties checkable from a few pixels: colour in
 * every corner means no bars, and the colour change at the centre means the crop is centred. The
 * cases cover mismatched proportions, a resize after conversion, a burst of frames while one
 * conversion is queued, and deleting the widget before its queued work runs.
 */
#include "engine/VideoSinkWidget.h"
#include "platform/fake/FakeScheduler.h"
#include "support/TestMain.h"

#include <QVideoFrameFormat>
#include <QVideoSink>

using namespace muralis;

namespace {

// A frame whose left half is red and right half blue.
QVideoFrame halvesFrame(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRA8888));
    frame.map(QVideoFrame::WriteOnly);
    // The frame's row stride bytesPerLine(0) can be wider than width times 4 bytes, so each row is
    // copied to its own offset rather than in one block.
    for (int y = 0; y < size.height(); ++y)
        memcpy(frame.bits(0) + y * frame.bytesPerLine(0), image.constScanLine(y), size.width() * 4);
    frame.unmap();
    return frame;
}

bool near(QColor actual, QColor expected)
{
    // A tolerance of 40 per channel allows for scaling blur and colour conversion; for example
    // (230, 20, 10) still counts as red.
    return qAbs(actual.red() - expected.red()) < 40 && qAbs(actual.green() - expected.green()) < 40
        && qAbs(actual.blue() - expected.blue()) < 40;
}

// Every corner shows the video (no bars) and the border between the halves stays in
// the middle (the crop is centred).
void verifyFilledWithHalves(const QImage& shot)
{
    const int w = shot.width(), h = shot.height();
    for (const QPoint p : {QPoint(1, 1), QPoint(1, h - 2)})
        QVERIFY2(near(shot.pixelColor(p), Qt::red), qPrintable(shot.pixelColor(p).name()));
    for (const QPoint p : {QPoint(w - 2, 1), QPoint(w - 2, h - 2)})
        QVERIFY2(near(shot.pixelColor(p), Qt::blue), qPrintable(shot.pixelColor(p).name()));
    // Probes 3 pixels either side of the centre: if the crop were shifted, the red/blue border
    // would move off w/2 and one probe would see the wrong colour.
    QVERIFY(near(shot.pixelColor(w / 2 - 3, h / 2), Qt::red));
    QVERIFY(near(shot.pixelColor(w / 2 + 3, h / 2), Qt::blue));
}

} // namespace

class TestVideoSinkWidget : public QObject {
    Q_OBJECT

private slots:
    void framesFillTheWidgetCropped_data()
    {
        QTest::addColumn<QSize>("frameSize");
        QTest::addColumn<QSize>("widgetSize");
        // To fill 320x180, a 400x300 frame must be at least 320 wide, which makes it 240 tall.
        // Rows are lost top and bottom, but every column stays, so the border remains central.
        QTest::newRow("4:3 video on a 16:9 screen") << QSize(400, 300) << QSize(320, 180);
        QTest::newRow("16:9 video on a square screen") << QSize(320, 180) << QSize(200, 200);
        QTest::newRow("same proportions") << QSize(320, 180) << QSize(640, 360);
    }

    void framesFillTheWidgetCropped()
    {
        QFETCH(QSize, frameSize);
        QFETCH(QSize, widgetSize);
        FakeScheduler scheduler;
        VideoSinkWidget widget(scheduler, nullptr);
        widget.resize(widgetSize);
        widget.videoSink()->setVideoFrame(halvesFrame(frameSize));
        scheduler.runPending(); // the conversion, then the hand-over to the main thread

        const QImage shot = widget.grab().toImage();
        shot.save(test::outputFolder() + "/videosinkwidget-" + QString::number(widgetSize.width()) + ".png");
        // Exactly one paint, so grabbing the widget did not make it paint the frame twice.
        QCOMPARE(widget.paintedFrames(), 1);
        verifyFilledWithHalves(shot);

        // The worker's image already has the widget's pixel size, so painting copies it.
        const QImage fitted = VideoSinkWidget::fillImage(halvesFrame(frameSize).toImage(), widgetSize);
        QCOMPARE(fitted.size(), widgetSize);
        verifyFilledWithHalves(fitted);
    }

    void aFrameMadeForAnotherSizeStillFills()
    {
        FakeScheduler scheduler;
        VideoSinkWidget widget(scheduler, nullptr);
        widget.resize(320, 180);
        widget.videoSink()->setVideoFrame(halvesFrame(QSize(400, 300)));
        scheduler.runPending();
        // The converted image still has the 320x180 size, but the grab at 200x200 must fill it
        // anyway.
        widget.resize(200, 200); // before the next frame arrives

        const QImage shot = widget.grab().toImage();
        QCOMPARE(shot.size(), QSize(200, 200));
        verifyFilledWithHalves(shot);
    }

    void framesArrivingDuringAConversionCollapseToTheLatest()
    {
        FakeScheduler scheduler;
        VideoSinkWidget widget(scheduler, nullptr);
        widget.resize(64, 64);
        for (int i = 0; i < 5; ++i)
            widget.videoSink()->setVideoFrame(halvesFrame(QSize(64, 64)));
        // The first frame queues a conversion; the other four only replace the waiting frame.
        QCOMPARE(scheduler.pendingCount(), 1); // one conversion at a time
        scheduler.runPending();
        QCOMPARE(scheduler.pendingCount(), 0); // the first, then the latest waiting one
    }

    void widgetGoneBeforeTheImageArrives()
    {
        FakeScheduler scheduler;
        // Made on the heap so it can be deleted while its conversion is still queued.
        auto* widget = new VideoSinkWidget(scheduler, nullptr);
        widget->videoSink()->setVideoFrame(halvesFrame(QSize(32, 32)));
        delete widget;
        scheduler.runPending(); // must not touch the deleted widget
    }
};

MURALIS_TEST_MAIN(TestVideoSinkWidget)
#include "tst_videosinkwidget.moc"
