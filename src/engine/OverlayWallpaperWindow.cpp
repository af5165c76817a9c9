#include "engine/OverlayWallpaperWindow.h"

#include "core/LocalizationManager.h"
#include "engine/GStreamerWallpaperPlayer.h"
#include "platform/DesktopWindow.h"
#include "platform/QtDisplays.h"
#include "platform/X11Support.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>

#include <functional>

namespace muralis {
namespace {

// A top-level widget that Qt leaves alone: no backing store, no background, no
// painting, so only the video reaches its pixels. When the window's contents are
// lost (another window moved away), it asks for the last frame again; it lets go
// of the video before its native window goes away, however it is destroyed.
class VideoSurface final : public QWidget {
public:
    VideoSurface(std::function<void()> expose, std::function<void()> beforeDestroy)
        : m_expose(std::move(expose))
        , m_beforeDestroy(std::move(beforeDestroy))
    {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    ~VideoSurface() override
    {
        if (m_beforeDestroy)
            m_beforeDestroy();
    }
    QPaintEngine* paintEngine() const override { return nullptr; }
    void forgetVideo()
    {
        m_expose = nullptr;
        m_beforeDestroy = nullptr;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_expose)
            m_expose();
    }

private:
    std::function<void()> m_expose;
    std::function<void()> m_beforeDestroy;
};

// The X server fills the window black wherever no frame was drawn yet.
void blackBackground(QWidget& window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    xcb_connection_t* c = x11::connection();
    if (!c)
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t black = screen ? screen->black_pixel : 0;
    xcb_change_window_attributes(c, xcb_window_t(window.winId()), XCB_CW_BACK_PIXEL, &black);
    xcb_flush(c);
}

} // namespace

OverlayWallpaperWindow::OverlayWallpaperWindow(const Displays::Screen& screen, GStreamerWallpaperPlayer& player,
                                               Level level, DesktopWindow& desktopWindow)
    : m_player(&player)
    , m_level(level)
{
    QPointer<GStreamerWallpaperPlayer> weakPlayer(&player);
    auto* surface = new VideoSurface(
        [weakPlayer] {
            if (weakPlayer)
                weakPlayer->exposeWindow();
        },
        [weakPlayer] {
            if (weakPlayer)
                weakPlayer->detachWindow();
        });
    m_window = surface;
    m_window->setWindowTitle(QStringLiteral("Muralis wallpaper"));

    // The screen's logical geometry; the pixel geometry scaled back when Qt no longer has it.
    QRect geometry(screen.geometry.topLeft(), screen.logicalSize().toSize());
    if (QScreen* qscreen = QtDisplays::findScreen(screen.number)) {
        m_window->setScreen(qscreen);
        geometry = qscreen->geometry();
    }
    m_window->setGeometry(geometry);
    desktopWindow.prepare(*m_window);
    blackBackground(*m_window);
    m_window->show();
    desktopWindow.sendToBack(*m_window);

    const QSize pixels = (QSizeF(geometry.size()) * m_window->devicePixelRatioF()).toSize();
    m_attached = player.attachWindow(quintptr(m_window->winId()), pixels);
    if (!m_attached) {
        qInfo().noquote() << "[OverlayWallpaperWindow] the video cannot be drawn on" << screen.name;
        m_error = L(QStringLiteral("video_wallpaper_display_failed"));
    }
}

OverlayWallpaperWindow::~OverlayWallpaperWindow()
{
    close();
}

void OverlayWallpaperWindow::setLevel(Level level)
{
    // X11 has one desktop layer: both levels stay behind every application window and
    // behind the desktop icons, so only the bookkeeping changes.
    m_level = level;
}

void OverlayWallpaperWindow::close()
{
    // The pipeline stops drawing before the native window goes away.
    if (m_player)
        m_player->detachWindow();
    m_attached = false;
    if (m_window) {
        static_cast<VideoSurface*>(m_window.data())->forgetVideo();
        m_window->hide();
        m_window->deleteLater();
        m_window = nullptr;
    }
}

} // namespace muralis
