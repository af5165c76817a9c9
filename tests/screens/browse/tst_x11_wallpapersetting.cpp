#include "platform/X11RootBackground.h"
#include "screens/browse/WallpaperActionButton.h"
#include "screens/browse/WallpapersPageRig.h"
#include "support/TestMain.h"

#include <QBuffer>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using namespace muralis;
using namespace muralis::test;

namespace {

// The root window's published background pixmap and its pixels, read over a
// connection of the test's own.
struct RootReader {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_connection_has_error(c) ? nullptr : xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    ~RootReader() { xcb_disconnect(c); }

    xcb_pixmap_t publishedPixmap() const
    {
        const char* name = "_XROOTPMAP_ID";
        auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(atom);
        if (a == XCB_ATOM_NONE)
            return 0;
        auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, screen->root, a, XCB_ATOM_PIXMAP, 0, 1), nullptr);
        xcb_pixmap_t id = 0;
        if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
            id = *static_cast<xcb_pixmap_t*>(xcb_get_property_value(r));
        free(r);
        return id;
    }
    QColor pixel(xcb_drawable_t drawable, int x, int y) const
    {
        auto* r = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(x), int16_t(y), 1, 1, ~0u), nullptr);
        quint32 value = 0;
        if (r && xcb_get_image_data_length(r) >= 4)
            value = *reinterpret_cast<quint32*>(xcb_get_image_data(r)) & 0xffffff;
        free(r);
        return QColor::fromRgb(value);
    }
};

bool near(const QColor& a, const QColor& b)
{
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
        RootReader root;
        QVERIFY(root.screen);
        const QRect area(0, 0, root.screen->width_in_pixels, root.screen->height_in_pixels);

        PageRig rig;
        rig.displays.setScreens({FakeDisplays::screen(1, QStringLiteral("screen"), area)});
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
        X11RootBackground desktop;
        EngineRig engine(rig, desktop);
        QVERIFY(rig.pumpUntil([&] { return engine.library.isLoaded(); }));

        rig.servePhotos(3);
        WallpapersView& page = rig.show(engine.services());
        QVERIFY(rig.firstSearchDone());
        QVERIFY(rig.pumpUntil([&] { return page.gridView()->cards().size() == 3; }));

        WallpaperGridItem* card = page.gridView()->cards().first();
        QVERIFY(!card->setWallpaperButton()->hasMultipleDisplays());
        QTest::mouseClick(card->setWallpaperButton(), Qt::LeftButton);
        QVERIFY(engine.waitForSuccessNotice());

        const xcb_pixmap_t published = root.publishedPixmap();
        QVERIFY(published != 0);
        QVERIFY2(near(root.pixel(published, area.width() / 2, area.height() / 2), colour),
                 qPrintable(root.pixel(published, area.width() / 2, area.height() / 2).name()));
        QVERIFY(near(root.pixel(root.screen->root, area.width() - 1, area.height() - 1), colour));
    }
};

MURALIS_TEST_MAIN(TestX11WallpaperSetting)
#include "tst_x11_wallpapersetting.moc"
