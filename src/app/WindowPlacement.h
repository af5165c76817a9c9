#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QScreen;
class QWidget;

namespace muralis::WindowPlacement {

// Where a window of `size` goes in the usable area `visible`: centred, then
// pushed inside, the left and top edges winning when it does not fit.
QPoint centredOrigin(const QRect& visible, const QSize& size);

// Moves the window so that its frame is centred in the usable area of `screen`
// (the primary screen, else the first one, when none is given). Returns that
// area, or nothing when there is no screen to centre on.
std::optional<QRect> centre(QWidget& window, QScreen* screen = nullptr);

} // namespace muralis::WindowPlacement
