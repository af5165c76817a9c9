/*
 * Builds one top-level window for a screen, black behind whatever the video leaves uncovered, and
 * fills it through a margin-free layout with the surface the shared media player draws into.
 * Surface::videoSink hands the player the video sink of a VideoSinkWidget; any other surface hands
 * it a QVideoWidget as its output. The window is placed on the screen's geometry, given to the
 * DesktopWindow helper before it is shown, and sent to the back after. close() hides and schedules
 * deletion once, and the destructor calls it.
 */
#include "engine/VideoWallpaperWindow.h"

#include "engine/MediaWallpaperPlayer.h"
#include "engine/VideoSinkWidget.h"
#include "platform/DesktopWindow.h"
#include "platform/QtDisplays.h"

#include <QScreen>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace muralis {

VideoWallpaperWindow::VideoWallpaperWindow(const Displays::Screen& screen, MediaWallpaperPlayer& player, Level level,
                                           Surface surface, DesktopWindow& desktopWindow)
    : m_window(new QWidget), m_level(level), m_desktopWindow(desktopWindow)
{
    m_window->setWindowTitle(QStringLiteral("Muralis wallpaper"));
    m_window->setAutoFillBackground(true);
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, Qt::black);
    m_window->setPalette(palette);

    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    if (surface == Surface::videoSink) {
        m_sinkWidget = new VideoSinkWidget(m_window);
        layout->addWidget(m_sinkWidget);
        player.mediaPlayer().setVideoSink(m_sinkWidget->videoSink());
    } else {
        auto* video = new QVideoWidget(m_window);
        // Expanding keeps the aspect ratio while covering the whole screen, cropping the overflow
        // instead of leaving bars.
        video->setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
        layout->addWidget(video);
        player.mediaPlayer().setVideoOutput(video);
    }

    // The screen's logical geometry; the pixel geometry scaled back when Qt no longer has it.
    QRect geometry(screen.geometry.topLeft(), screen.logicalSize().toSize());
    // A screen Qt still knows by its number supplies its own geometry, which replaces the computed
    // one.
    if (QScreen* qscreen = QtDisplays::findScreen(screen.number)) {
        m_window->setScreen(qscreen);
        geometry = qscreen->geometry();
    }
    m_window->setGeometry(geometry);
    // prepare must run before show(), and sendToBack only once the window is shown.
    m_desktopWindow.prepare(*m_window);
    m_window->show();
    m_desktopWindow.sendToBack(*m_window);
}

VideoWallpaperWindow::~VideoWallpaperWindow()
{
    close();
}

void VideoWallpaperWindow::setLevel(Level level)
{
    // X11 has one desktop layer: both levels stay behind every application window and
    // behind the desktop icons, so only the bookkeeping changes.
    m_level = level;
}

void VideoWallpaperWindow::close()
{
    if (m_window) {
        m_window->hide();
        m_window->deleteLater();
        // m_window is a QPointer, so clearing it makes every later close() do nothing; the widget
        // itself goes at the next event loop pass.
        m_window = nullptr;
    }
}

} // namespace muralis
