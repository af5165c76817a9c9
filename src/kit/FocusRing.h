#pragma once

#include <QMarginsF>

class QPainter;
class QRectF;
class QWidget;

namespace muralis {

// The ring around the control that has the keyboard focus. It is drawn above the
// control (and clipped by the scroll area the control sits in), and only while the
// focus moves with the keyboard: a click hides it until the next key press. It has
// two bands, a white line around the control inside a band of the accent, so that
// one of them stands out on light, dark and coloured backgrounds alike. One ring
// serves the application; a control says where its visible shape lies (setShape),
// and a grid which of its parts shows its focus (setTarget). While it runs, Enter
// presses the focused button as Space does (a button with a menu opens its menu).
namespace FocusRing {

// The white line next to the shape, then the accent band outside it.
constexpr qreal InnerWidth = 1.5;
constexpr qreal OuterWidth = 2.0;
// How far the ring reaches beyond the shape.
constexpr qreal Reach = InnerWidth + OuterWidth;

// Starts following the focus; later calls do nothing.
void install();

// The visible shape of `widget`: its rectangle less `insets`, with corners of
// `radius` (negative: round ends). Without one, the whole widget with small corners.
void setShape(QWidget* widget, const QMarginsF& insets, qreal radius);
// While `focusWidget` has the focus, the ring goes around `target` (a part of it,
// with its own shape) instead; null puts it back around `focusWidget`.
void setTarget(QWidget* focusWidget, QWidget* target);

// Whether the focus last moved with the keyboard (a key press since the last click).
bool isKeyboardFocus();
// Whether the ring shows around `widget` now.
bool isShownAround(const QWidget* widget);

// Paints the ring around a rounded rectangle given in the painter's coordinates.
void paint(QPainter& painter, const QRectF& shape, qreal radius);

} // namespace FocusRing

} // namespace muralis
