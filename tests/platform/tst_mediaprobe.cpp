/*
 * Tests GStreamerMediaProbe's probe and frameAt on files that initTestCase creates once in a
 * temporary folder shared by all tests. The colour clips show one solid colour per second, so the
 * colour at a frame's centre shows which moment was decoded. The other fixtures are a sound-only
 * file, a text file, an empty file and a folder, all with video names. One probe object serves
 * every test, including the one that calls it from QtConcurrent's pool threads at the same time.
 */
#include "platform/GStreamerMediaProbe.h"
#include "support/MediaFixtures.h"
#include "support/TestMain.h"

#include <QDir>
#include <QtConcurrent>

namespace tst_mediaprobe {

using namespace muralis;
using namespace muralis::test;

// GStreamer in the process, on clips made by ffmpeg: the sizes and durations the
// folder scan lists, and the frames the cards show.
class TestMediaProbe : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void probesFiles_data();
    void probesFiles();
    void readsStoredSizeOfRotatedVideo();
    void grabsFrameAtPosition_data();
    void grabsFrameAtPosition();
    void turnsRotatedFrame();
    void shrinksFrameToFit();
    void reportsFrameFailures_data();
    void reportsFrameFailures();
    void probesFromSeveralThreads();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
    GStreamerMediaProbe m_probe;
};

namespace {
// The colour at the centre of `image`, to within the coding's error.
bool looksLike(const QImage& image, QColor expected)
{
    // A null image, as frameAt returns on failure, never matches any colour.
    if (image.isNull())
        return false;
    // Only the centre pixel is compared, each channel within 40 of the expected colour.
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    return std::abs(centre.red() - expected.red()) < 40 && std::abs(centre.green() - expected.green()) < 40
        && std::abs(centre.blue() - expected.blue()) < 40;
}
} // namespace

void TestMediaProbe::initTestCase()
{
    if (!MediaFixtures::hasFfmpeg())
        QSKIP("ffmpeg is not installed");
    // The name holds a space, '#' and "%20"; probing must still reach this exact file.
    QVERIFY(MediaFixtures::colourClip(path(QStringLiteral("colours with sound #1 %20.mp4")),
                                      {Qt::red, Qt::green, Qt::blue}, QSize(320, 180), true));
    QVERIFY(MediaFixtures::colourClip(path(QStringLiteral("key every second.mp4")), {Qt::red, Qt::green, Qt::blue},
                                      QSize(320, 180), false, 0, 25));
    QVERIFY(MediaFixtures::colourClip(path(QStringLiteral("rotated.mov")), {Qt::red, Qt::green}, QSize(320, 180), false,
                                      90));
    QVERIFY(MediaFixtures::soundOnly(path(QStringLiteral("sound.mp4"))));
    // A text file and a zero-byte file, both named like videos.
    QVERIFY(MediaFixtures::file(path(QStringLiteral("notes.mp4")), "these are notes, not a film\n"));
    QVERIFY(MediaFixtures::file(path(QStringLiteral("empty.mp4")), {}));
    // A folder with a video name, so opening it as a file fails.
    QVERIFY(QDir().mkpath(path(QStringLiteral("holiday.mp4"))));
}

void TestMediaProbe::probesFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QSize>("size");
    // -2 marks a row whose duration is not checked at all.
    QTest::addColumn<qint64>("durationMs"); // -1: not told
    using O = MediaInfo::Outcome;
    QTest::newRow("video with sound, odd characters in the name")
        << "colours with sound #1 %20.mp4" << int(O::video) << QSize(320, 180) << qint64(3000);
    // Sound only: no video and no size, but the duration is not checked.
    QTest::newRow("sound only") << "sound.mp4" << int(O::noVideo) << QSize() << qint64(-2);
    QTest::newRow("text named like a video") << "notes.mp4" << int(O::noVideo) << QSize() << qint64(-1);
    QTest::newRow("empty file") << "empty.mp4" << int(O::noVideo) << QSize() << qint64(-1);
    // A missing file and a folder give unreadable, unlike files that open but hold no video.
    QTest::newRow("missing file") << "gone.mp4" << int(O::unreadable) << QSize() << qint64(-1);
    QTest::newRow("folder named like a video") << "holiday.mp4" << int(O::unreadable) << QSize() << qint64(-1);
}

void TestMediaProbe::probesFiles()
{
    QFETCH(QString, name);
    QFETCH(int, outcome);
    QFETCH(QSize, size);
    QFETCH(qint64, durationMs);
    const MediaInfo info = m_probe.probe(path(name));
    QCOMPARE(int(info.outcome), outcome);
    QCOMPARE(info.videoSize, size);
    if (durationMs >= 0) {
        QVERIFY(info.durationMs);
        // Allowed 100 ms of difference; on failure the message shows the duration actually read.
        QVERIFY2(std::abs(*info.durationMs - durationMs) < 100, qPrintable(QString::number(*info.durationMs)));
    } else if (durationMs == -1) {
        QVERIFY(!info.durationMs);
    }
    // A decoder is reported exactly when there is video, and the error text is empty exactly then
    // too.
    QCOMPARE(info.hasDecoder, info.hasVideo());
    QCOMPARE(info.error.isEmpty(), info.hasVideo());
}

void TestMediaProbe::readsStoredSizeOfRotatedVideo()
{
    // Stored landscape and shown portrait: the size is the stored one.
    QCOMPARE(m_probe.probe(path(QStringLiteral("rotated.mov"))).videoSize, QSize(320, 180));
}

void TestMediaProbe::grabsFrameAtPosition_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<qint64>("positionMs");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QColor>("colour");
    // With one key frame at the start, a key-frame seek anywhere in this clip lands at 0 ms, which
    // is red.
    const QString single = QStringLiteral("colours with sound #1 %20.mp4"); // one key frame, at the start
    const QString keyed = QStringLiteral("key every second.mp4");
    QTest::newRow("start") << single << qint64(0) << true << QColor(Qt::red);
    QTest::newRow("1.5 s exactly") << single << qint64(1500) << true << QColor(Qt::green);
    QTest::newRow("2.5 s exactly") << single << qint64(2500) << true << QColor(Qt::blue);
    // 60000 ms is past the 3000 ms clip; the grab falls back to the middle, about 1500 ms, which
    // is green.
    QTest::newRow("past the end: the middle") << single << qint64(60000) << true << QColor(Qt::green);
    QTest::newRow("key frame before 1.5 s: the start") << single << qint64(1500) << false << QColor(Qt::red);
    // The clip has a key frame each second, so a key-frame seek to 2500 ms lands on 2000 ms, which
    // is already blue.
    QTest::newRow("key frame before 2.5 s: at 2 s") << keyed << qint64(2500) << false << QColor(Qt::blue);
    QTest::newRow("key frame before 1.5 s: at 1 s") << keyed << qint64(1500) << false << QColor(Qt::green);
}

void TestMediaProbe::grabsFrameAtPosition()
{
    QFETCH(QString, clip);
    QFETCH(qint64, positionMs);
    QFETCH(bool, exact);
    QFETCH(QColor, colour);
    QString error;
    // An empty size keeps the frame at its stored 320x180; the exact flag picks which Seek mode is
    // tested.
    const QImage frame = m_probe.frameAt(path(clip), positionMs, {}, &error,
                                         exact ? MediaProbe::Seek::exact : MediaProbe::Seek::keyFrame);
    QVERIFY2(!frame.isNull(), qPrintable(error));
    QCOMPARE(frame.size(), QSize(320, 180));
    QVERIFY(looksLike(frame, colour));
}

void TestMediaProbe::turnsRotatedFrame()
{
    const QImage frame = m_probe.frameAt(path(QStringLiteral("rotated.mov")), 500, {});
    // The clip is stored as 320x180, but the frame comes back turned, at 180x320.
    QCOMPARE(frame.size(), QSize(180, 320));
}

void TestMediaProbe::shrinksFrameToFit()
{
    const QImage frame = m_probe.frameAt(path(QStringLiteral("colours with sound #1 %20.mp4")), 1000, QSize(160, 160));
    // Scaled to fit 160x160 with its shape kept: the factor is 160/320 = 0.5, giving 160x90.
    QCOMPARE(frame.size(), QSize(160, 90));
    // Scaled as it is shown: turned first.
    QCOMPARE(m_probe.frameAt(path(QStringLiteral("rotated.mov")), 500, QSize(100, 100)).size(), QSize(56, 100));
}

void TestMediaProbe::reportsFrameFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << "gone.mp4";
    QTest::newRow("folder") << "holiday.mp4";
    QTest::newRow("not media") << "notes.mp4";
    // A file that probes fine but has no video still fails frameAt.
    QTest::newRow("sound only") << "sound.mp4";
}

void TestMediaProbe::reportsFrameFailures()
{
    QFETCH(QString, name);
    QString error;
    // Each failure gives a null image and also fills the error text.
    QVERIFY(m_probe.frameAt(path(name), 1000, {}, &error).isNull());
    QVERIFY(!error.isEmpty());
}

void TestMediaProbe::probesFromSeveralThreads()
{
    QList<QString> paths;
    // Twelve paths alternating between two clips, so several threads probe each file.
    for (int i = 0; i < 12; ++i)
        paths << path(i % 2 ? QStringLiteral("colours with sound #1 %20.mp4") : QStringLiteral("rotated.mov"));
    const QList<QSize> sizes
        = QtConcurrent::blockingMapped(paths, [this](const QString& p) { return m_probe.probe(p).videoSize; });
    for (const QSize& size : sizes)
        QCOMPARE(size, QSize(320, 180));
}

MURALIS_TEST_MAIN(TestMediaProbe)

} // namespace tst_mediaprobe

#include "tst_mediaprobe.moc"
