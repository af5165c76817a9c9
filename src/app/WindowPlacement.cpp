#include "app/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace muralis::WindowPlacement {

QPoint centredOrigin(const QRect& visible, const QSize& size, int unframedTitleBar)
{
    // Pushed back inside past the far edge first, then past the near one: a window
    // longer than the area keeps its left and top edges (its title bar) in it.
    auto clamp = [](int candidate, int minimum, int maximumEdge, int length) {
        return std::max(minimum, std::min(candidate, maximumEdge - length));
    };
    // QRect's right() and bottom() are the last pixel inside; the edge is one beyond.
    const int edgeX = visible.x() + visible.width();
    const int edgeY = visible.y() + visible.height();
    const int x = visible.x() + (visible.width() - size.width()) / 2;
    const int y = visible.y() + (visible.height() - size.height()) / 2;
    return {clamp(x, visible.x(), edgeX, size.width()), clamp(y, visible.y(), edgeY, size.height() + unframedTitleBar)};
}

std::optional<QRect> centre(QWidget& window, QScreen* screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().constFirst();
    if (!screen)
        return std::nullopt; // the window stays where the window manager put it
    const QRect visible = screen->availableGeometry();
    QRect frame = window.frameGeometry();
    if (frame.size().isEmpty())
        frame.setSize(window.size());
    // Framed once, the frame's margins are known, also while the window is hidden (closed
    // to the tray) and again when it is shown: the place asked for is the frame's, and the
    // frame's size is what must fit. Never framed: the title bar the window manager adds
    // goes between the requested place and the window, so a window nearly as tall as the
    // area would end below it.
    const bool framed = frame.size() != window.size();
    window.move(centredOrigin(visible, frame.size(), framed ? 0 : UnframedTitleBarAllowance));
    return visible;
}

} // namespace muralis::WindowPlacement
