/*
 * Checks on a live X server that clicking a card's set button ends with the downloaded photo
 * painted on the root window. The test skips unless Qt runs on the xcb platform. It gives the rig
 * one fake display the size of the root and serves every photo address as a one-colour PNG, so any
 * pixel sampled must show that colour. It then reads back both the pixmap published under
 * _XROOTPMAP_ID and the root window's own pixels.
 */
#include "app/display/WallpaperActionButton.h"
#include "platform/X11RootBackground.h"
#include "screens/browse/WallpapersPageRig.h"
#include "support/TestMain.h"
#include "support/X11RootReader.h"

#include <QBuffer>
#include <QGuiApplication>

namespace tst_x11_wallpapersetting {

using namespace muralis;
using namespace muralis::test;

namespace {

// Compares each channel within 12, so a colour slightly shifted by encoding or scaling still
// matches; e.g. 0x2e8b57 against (0x30, 0x88, 0x5a) differs by 2, 3 and 3 and passes.
bool near(quint32 rgb, const QColor& b)
{
    const QColor a = QColor::fromRgb(rgb);
    return qAbs(a.red() - b.red()) <= 12 && qAbs(a.green() - b.green()) <= 12 && qAbs(a.blue() - b.blue()) <= 12;
}

} // namespace

// The online page on a real X server: a card's set button downloads the photo from
// the local server and paints it on the root window.
class TestX11WallpaperSetting : public QObject {
    Q_OBJECT
private slots:
    void setButtonPaintsTheRootWindow()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        X11RootReader root;
        QVERIFY(root.screen);
        // The fake screen spans the whole root, so the centre and the last pixel sampled below
        // both fall on that screen.
        const QRect area(0, 0, root.screen->width_in_pixels, root.screen->height_in_pixels);

        X11RootBackground desktop;
        PageRig rig(ServicesRig::Options{.desktopBackground = &desktop});
        rig.displays.setScreens({FakeDisplays::screen(1, QStringLiteral("screen"), area)});
        // Runs the work queued by the screen change before anything else is awaited.
        rig.scheduler.runPending();
        // One colour for the whole photo, so any pixel of the root shows it.
        const QColor colour(0x2e, 0x8b, 0x57);
        rig.server.route("GET", QStringLiteral("/media/photos/*"), [colour](const HttpRequest&) {
            QImage image(320, 180, QImage::Format_RGB32);
            image.fill(colour);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return HttpResponse::bytes(bytes, "image/png");
        });
        QVERIFY(rig.pumpUntil([&] { return rig.app().library().isLoaded(); }));

        rig.servePhotos(3);
        WallpapersView& page = rig.show();
        QVERIFY(rig.firstSearchDone());
        QVERIFY(rig.pumpUntil([&] { return page.gridView()->cards().size() == 3; }));

        WallpaperGridItem* card = page.gridView()->cards().first();
        // Checks that the button sees just one display, the case this single click covers.
        QVERIFY(!card->setWallpaperButton()->hasMultipleDisplays());
        QTest::mouseClick(card->setWallpaperButton(), Qt::LeftButton);
        QVERIFY(rig.waitForSuccessNotice());

        // The pixmap must be non-zero; on a failed colour check the centre pixel is printed in
        // hex.
        const xcb_pixmap_t published = root.pixmapProperty("_XROOTPMAP_ID");
        QVERIFY(published != 0);
        QVERIFY2(near(root.pixel(published, area.width() / 2, area.height() / 2), colour),
                 qPrintable(QString::number(root.pixel(published, area.width() / 2, area.height() / 2), 16)));
        // The root window's own bottom-right pixel is checked too, not only the published pixmap.
        QVERIFY(near(root.pixel(root.screen->root, area.width() - 1, area.height() - 1), colour));
    }
};

MURALIS_TEST_MAIN(TestX11WallpaperSetting)

} // namespace tst_x11_wallpapersetting

#include "tst_x11_wallpapersetting.moc"
