#include "platform/X11VideoDisplay.h"
#include "support/TestMain.h"
#include "support/X11Windows.h"

#include <QFile>
#include <QProcess>
#include <QThread>

namespace tst_x11_videodisplay {

using namespace muralis;
using namespace muralis::test;

namespace {

// An Xvfb of the test's own on a free display, started with `arguments` added.
struct OwnXServer {
    explicit OwnXServer(const QStringList& arguments)
    {
        for (int n = 150; n < 250; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
                || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            process.start(QStringLiteral("Xvfb"),
                          QStringList{QStringLiteral(":%1").arg(n), QStringLiteral("-nolisten"), QStringLiteral("tcp")}
                              + arguments);
            if (!process.waitForStarted())
                return;
            for (int i = 0; i < 100 && process.state() == QProcess::Running; ++i) {
                if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
                    display = QStringLiteral(":%1").arg(n);
                    return;
                }
                QThread::msleep(50); // the next look for the X server's socket, made by another process
            }
            process.kill();
            process.waitForFinished();
        }
    }
    ~OwnXServer()
    {
        process.terminate();
        process.waitForFinished(3000);
    }
    QProcess process;
    QString display; // empty when it did not start
};

} // namespace

// The program's own X connection for the video wallpaper: desktop windows that are
// plain X windows, pictures put into them from shared memory, and the X servers it
// cannot use.
class TestX11VideoDisplay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server");
    }

    // A desktop window shows the picture put into it, and shows it again when its
    // contents were lost under another window.
    void showsPicturesInADesktopWindowAndAgainWhenExposed()
    {
        QString why;
        const std::unique_ptr<X11VideoDisplay> display = X11VideoDisplay::open(&why);
        QVERIFY2(display, qPrintable(why));
        QVERIFY(!display->monitors().isEmpty());
        const QRect area(40, 30, 320, 200);
        std::unique_ptr<X11DesktopWindow> window = display->createDesktopWindow(area);
        QVERIFY(window);
        int exposed = 0;
        window->onExposed([&] { ++exposed; });
        QTRY_VERIFY(isViewable(window->id()));
        QCOMPARE(windowGeometry(window->id()), area);

        const std::shared_ptr<FramePictures> pictures = window->createPictures(2);
        QVERIFY(pictures && window->canShow(*pictures));
        QCOMPARE(pictures->pixelSize(), area.size());
        const auto next = [&pictures] {
            pictures->waitForFree(50);
            return pictures->acquire();
        };
        const std::optional<FramePictures::Picture> first = next();
        QVERIFY(first);
        for (int y = 0; y < area.height(); ++y) {
            auto* row = reinterpret_cast<quint32*>(first->pixels + qsizetype(y) * first->stride);
            std::fill(row, row + area.width(), 0x00cc2211u); // blue 0x11, green 0x22, red 0xcc
        }
        pictures->show(first->index, {window.get()});
        QTRY_COMPARE(windowImage(window->id()).pixel(100, 100) & 0xffffff, 0xcc2211u);
        // The server copied the picture into the window: the next frame goes into the
        // same memory, and the window keeps what it was shown.
        const std::optional<FramePictures::Picture> second = next();
        QVERIFY(second && second->index == first->index);
        QCOMPARE(pictures->pictureCount(), 1);
        pictures->show(second->index, {window.get()});

        // A window the last frame did not go to (a paused screen) keeps its picture
        // for its exposures (written once more by the frame that found it paused):
        // the next frame goes into another.
        std::unique_ptr<X11DesktopWindow> paused = display->createDesktopWindow(QRect(QPoint(400, 30), area.size()));
        QVERIFY(paused && paused->canShow(*pictures));
        const std::optional<FramePictures::Picture> third = next();
        QVERIFY(third && third->index == first->index);
        pictures->show(third->index, {window.get(), paused.get()});
        const std::optional<FramePictures::Picture> fourth = next();
        QVERIFY(fourth && fourth->index == first->index);
        pictures->show(fourth->index, {window.get()});
        const std::optional<FramePictures::Picture> fifth = next();
        QVERIFY(fifth && fifth->index != first->index);
        QCOMPARE(pictures->pictureCount(), 2);
        pictures->forget(paused.get());
        paused.reset();
        pictures->trim();
        QCOMPARE(pictures->pictureCount(), 1);

        // Another client's window passes over it: the window asks for its picture again.
        X11RootReader other;
        const xcb_window_t cover = xcb_generate_id(other.c);
        xcb_create_window(other.c, XCB_COPY_FROM_PARENT, cover, other.screen->root, 50, 40, 100, 80, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, other.screen->root_visual, 0, nullptr);
        xcb_map_window(other.c, cover);
        // The cover is mapped once the server answers after it; the window's first
        // exposure, from its own mapping, has come: counted from here.
        free(xcb_get_input_focus_reply(other.c, xcb_get_input_focus(other.c), nullptr));
        QTRY_VERIFY(exposed > 0);
        const int exposedBefore = exposed;
        xcb_destroy_window(other.c, cover);
        // The server has taken the cover away (and cleared what it hid) before the
        // window is told, so the picture put again lands after the clearing.
        free(xcb_get_input_focus_reply(other.c, xcb_get_input_focus(other.c), nullptr));
        QTRY_VERIFY(exposed > exposedBefore);
        QVERIFY(pictures->showAgain(window.get()));
        QTRY_COMPARE(windowImage(window->id()).pixel(60, 50) & 0xffffff, 0xcc2211u);

        const quint32 id = window->id();
        window.reset();
        QTRY_VERIFY(windowGeometry(id).isEmpty());
    }

    // An X server that answers but takes no frames from shared memory is refused,
    // with the reason, and known to have answered.
    void refusesAnXServerWithoutSharedMemory()
    {
        OwnXServer server({QStringLiteral("-extension"), QStringLiteral("MIT-SHM")});
        if (server.display.isEmpty())
            QSKIP("Xvfb did not start");
        const QByteArray before = qgetenv("DISPLAY");
        qputenv("DISPLAY", server.display.toUtf8());
        QString why;
        bool answered = false;
        const std::unique_ptr<X11VideoDisplay> display = X11VideoDisplay::open(&why, &answered);
        qputenv("DISPLAY", before);
        QVERIFY(!display);
        QVERIFY(answered);
        QVERIFY2(why.contains(QStringLiteral("MIT-SHM")), qPrintable(why));

        qputenv("DISPLAY", ":249");
        QVERIFY(!X11VideoDisplay::open(&why, &answered));
        qputenv("DISPLAY", before);
        QVERIFY(!answered);
        QVERIFY2(why.contains(QStringLiteral("no X server answers")), qPrintable(why));
    }

    // Screens of another platform's coordinates are matched to the X server's monitors
    // by place.
    void findsTheMonitorOfAScreenByPlace_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QList<QRect>>("monitors");
        QTest::addColumn<QRect>("expected");
        const QRect left(0, 0, 1920, 1080), right(1920, 0, 2560, 1440);
        QTest::newRow("the second of two") << QRect(1920, 0, 1280, 720) << QList<QRect>{left, right} << right;
        QTest::newRow("none at that place") << QRect(100, 0, 1920, 1080) << QList<QRect>{left, right} << QRect();
        QTest::newRow("the only one") << QRect(5, 5, 1920, 1080) << QList<QRect>{left} << left;
    }
    void findsTheMonitorOfAScreenByPlace()
    {
        QFETCH(QRect, screen);
        QFETCH(QList<QRect>, monitors);
        QFETCH(QRect, expected);
        QCOMPARE(X11VideoDisplay::monitorAt(screen, monitors), expected);
    }
};

MURALIS_TEST_MAIN(TestX11VideoDisplay)

} // namespace tst_x11_videodisplay

#include "tst_x11_videodisplay.moc"
