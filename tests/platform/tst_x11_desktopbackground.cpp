/*
 * Checks on a live X server that X11RootBackground paints an image over a screen's part of the
 * root window and publishes the painted pixmap in the _XROOTPMAP_ID and ESETROOT_PMAP_ID root
 * properties. Each test writes PNG fixtures into a temporary folder and calls setImage with a
 * Displays::Screen for a rectangle of the root. It then reads properties and pixels back through a
 * second X connection of the test's own. initTestCase must run first: it skips when Qt is not on X
 * and records the root's size, which later tests use to place screens and probe corners.
 */
#include "base/FileNames.h"
#include "platform/X11RootBackground.h"
#include "support/MediaFixtures.h"
#include "support/TestMain.h"
#include "support/X11RootReader.h"

#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tst_x11_desktopbackground {

using namespace muralis;

namespace {

using Server = test::X11RootReader;

// Fills the number, an output name made from it (2 gives "screen-2") and the geometry in root
// coordinates; other fields keep their defaults.
Displays::Screen screenAt(quint32 number, QRect geometry)
{
    Displays::Screen s;
    s.number = number;
    s.outputName = QStringLiteral("screen-%1").arg(number);
    s.geometry = geometry;
    return s;
}

} // namespace

// The root window's background on a real X server.
class TestX11DesktopBackground : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("needs an X server");
        QVERIFY(m_dir.isValid());
        QVERIFY(m_server.screen);
        m_root = QRect(0, 0, m_server.screen->width_in_pixels, m_server.screen->height_in_pixels);
    }

    // Whatever the file's name: one that is not valid UTF-8 is read by its bytes.
    void paintsTheRootAndPublishesThePixmap_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("red.png");
        QTest::newRow("not UTF-8") << FileNames::decodeName("\xff rouge \xe9.png");
    }
    void paintsTheRootAndPublishesThePixmap()
    {
        QFETCH(QString, name);
        const QString red = solid(name, Qt::red, QSize(64, 48));
        // Removes the fixture however the test ends, including when a comparison fails midway.
        const auto removeRaw = qScopeGuard([&] { test::MediaFixtures::remove(red); });
        X11RootBackground background;
        // std::nullopt means setImage reported no error; each failure case in
        // refusesWhatItCannotShow returns a value instead.
        QCOMPARE(background.setImage(red, screenAt(1, m_root)), std::nullopt);

        const xcb_pixmap_t published = m_server.pixmapProperty("_XROOTPMAP_ID");
        QVERIFY(published != 0);
        // Both properties must name the same pixmap, so a reader of either finds the one just
        // painted.
        QCOMPARE(m_server.pixmapProperty("ESETROOT_PMAP_ID"), published);
        QCOMPARE(m_server.pixel(published, 0, 0), 0xff0000u);
        // A 64 by 48 picture that is red at the root's far corner too was stretched over the whole
        // screen rather than drawn at its own size.
        QCOMPARE(m_server.pixel(published, m_root.width() - 1, m_root.height() - 1), 0xff0000u);
        // What the root window itself shows.
        QCOMPARE(m_server.pixel(m_server.screen->root, m_root.width() / 2, m_root.height() / 2), 0xff0000u);
    }

    // Two screens side by side: setting the second keeps the first one's image, and the
    // replaced pixmap is freed rather than leaked in the server.
    void keepsOtherScreensAndFreesTheOldPixmap()
    {
        const QRect left(0, 0, m_root.width() / 2, m_root.height());
        // The right half takes width minus width/2, so an odd root width still covers every
        // column: 1025 gives halves of 512 and 513.
        const QRect right(m_root.width() / 2, 0, m_root.width() - m_root.width() / 2, m_root.height());
        X11RootBackground background;
        QCOMPARE(background.setImage(solid(QStringLiteral("green.png"), Qt::green, QSize(8, 8)), screenAt(1, left)),
                 std::nullopt);
        const xcb_pixmap_t first = m_server.pixmapProperty("_XROOTPMAP_ID");
        QCOMPARE(background.setImage(solid(QStringLiteral("blue.png"), Qt::blue, QSize(8, 8)), screenAt(2, right)),
                 std::nullopt);
        const xcb_pixmap_t second = m_server.pixmapProperty("_XROOTPMAP_ID");

        QVERIFY(second != first);
        // Painting the second screen makes a new pixmap, and the one published before it must no
        // longer exist in the server.
        QVERIFY(!m_server.pixmapExists(first));
        QCOMPARE(m_server.pixel(second, 10, 10), 0x00ff00u);
        QCOMPARE(m_server.pixel(second, right.x() + 10, 10), 0x0000ffu);
        // right.x() - 1 is the left half's last column, read from the root window itself, so the
        // combined background is what the root shows.
        QCOMPARE(m_server.pixel(m_server.screen->root, right.x() - 1, 5), 0x00ff00u);
    }

    // Scaled to fill: no bars, the proportions kept, the overflow cut evenly.
    void fillsTheScreenKeepingProportions()
    {
        // A 2:1 picture, red then blue. On a 1024 by 768 root it is scaled by 768 to 1536 by 768
        // and 256 columns are cut from each side, so column 5 stays red and column 1019 blue.
        QImage halves(2, 1, QImage::Format_RGB32);
        halves.setPixel(0, 0, qRgb(255, 0, 0));
        halves.setPixel(1, 0, qRgb(0, 0, 255));
        const QString path = m_dir.filePath(QStringLiteral("halves.png"));
        QVERIFY(halves.save(path));
        X11RootBackground background;
        QCOMPARE(background.setImage(path, screenAt(1, m_root)), std::nullopt);
        const xcb_pixmap_t pixmap = m_server.pixmapProperty("_XROOTPMAP_ID");
        QCOMPARE(m_server.pixel(pixmap, 5, 2), 0xff0000u);
        QCOMPARE(m_server.pixel(pixmap, m_root.width() - 5, m_root.height() - 2), 0x0000ffu);
    }

    // Each call must return an error: text bytes in a .png file, a path that does not exist, and a
    // screen starting 10 pixels past the root's right edge.
    void refusesWhatItCannotShow()
    {
        X11RootBackground background;
        const QString notAnImage = m_dir.filePath(QStringLiteral("notes.png"));
        QFile file(notAnImage);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not an image");
        file.close();
        const auto error = background.setImage(notAnImage, screenAt(1, m_root));
        QVERIFY(error.has_value());
        QVERIFY(background.setImage(m_dir.filePath(QStringLiteral("missing.png")), screenAt(1, m_root)).has_value());
        QVERIFY(background
                    .setImage(solid(QStringLiteral("red2.png"), Qt::red, QSize(4, 4)),
                              screenAt(1, QRect(m_root.width() + 10, 0, 100, 100)))
                    .has_value());
    }

private:
    // Returns the path even when writing failed, leaving the failure to show in the test's later
    // comparisons.
    QString solid(const QString& name, QColor colour, QSize size)
    {
        const QString path = m_dir.filePath(name);
        if (!test::MediaFixtures::picture(path, size, colour, "PNG"))
            qWarning() << "cannot write" << path;
        return path;
    }

    QTemporaryDir m_dir;
    // The test's own connection, used only to read properties and pixels back.
    Server m_server;
    QRect m_root;
};

MURALIS_TEST_MAIN(TestX11DesktopBackground)

} // namespace tst_x11_desktopbackground

#include "tst_x11_desktopbackground.moc"
