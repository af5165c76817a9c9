#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QScreen;
class QWidget;

namespace muralis::WindowPlacement {

// What a window's frame is taken to need above its content (the title bar and the
// borders) before the window manager has framed it and says how much it is.
constexpr int UnframedTitleBarAllowance = 40;

// Where a window of `size` goes in the usable area `visible`: centred, then
// pushed inside, the left and top edges winning when it does not fit. A window not
// framed yet gets `unframedTitleBar` pixels above it once the window manager frames
// it at that place: it is raised as far as needed for that to fit too.
QPoint centredOrigin(const QRect& visible, const QSize& size, int unframedTitleBar = 0);

// Moves the window so that its frame is centred in the usable area of `screen`
// (the primary screen, else the first one, when none is given), leaving room for a
// title bar when the window was never framed. Returns that area, or nothing when
// there is no screen to centre on.
std::optional<QRect> centre(QWidget& window, QScreen* screen = nullptr);

} // namespace muralis::WindowPlacement
