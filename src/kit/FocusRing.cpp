/*
 * Draws the kit's keyboard focus ring. A Tracker filters every key and mouse press in the
 * application to know whether the keyboard is in use. On each focus change it moves one RingFrame
 * (a QFocusFrame with RingStyle) onto the focused widget, or onto the target registered for it.
 * The frame paints with paint(), using the shape that setShape() stores as properties on the
 * control. The Tracker also makes Enter click the focused button. isKeyboardFocus and
 * isShownAround stay false until install() has made the Tracker; setTarget() installs it itself.
 */
#include "kit/FocusRing.h"

#include "kit/AccessibleRole.h"
#include "kit/Painting.h"
#include "kit/Palette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFocusFrame>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace muralis::FocusRing {

namespace {

constexpr const char* kInsetsProperty = "muralisFocusInsets";
constexpr const char* kRadiusProperty = "muralisFocusRadius";
// Used when a control has no radius property of its own.
constexpr qreal kDefaultRadius = 6;
// The frame reaches this far around its control, enough for the whole ring.
constexpr int kFrameMargin = int(Reach + 1);

// Places the frame above everything in its window or scroll area, as far around
// the control as the ring needs.
class RingStyle final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        // Both margins make the frame reach kFrameMargin beyond each edge of the control, leaving
        // room to paint the ring outside it.
        if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin)
            return kFrameMargin;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // A value of 1 puts the frame above its control, so the ring draws over the control and
        // its siblings.
        if (hint == SH_FocusFrame_AboveWidget)
            return 1;
        if (hint == SH_FocusFrame_Mask)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Qt's focus frame follows its control through moves, scrolling and hiding; this
// one paints the kit's ring around the control's shape.
class RingFrame final : public QFocusFrame {
public:
    // The style is shared by every frame and owned by the Tracker; setStyle does not take it over.
    explicit RingFrame(QStyle* style)
    {
        setObjectName(QStringLiteral("focusRing"));
        setStyle(style);
    }

protected:
    // Qt's frame follows its control's moves but decides only when the focus comes
    // whether it shows: a control that had the focus out of sight and was then
    // scrolled into view (as a page does for the focused control) would show no
    // ring. Here it shows and hides with the control's place in its scroll area.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The base class runs first, so the frame keeps following the control; visibility is
        // decided only afterwards.
        const bool handled = QFocusFrame::eventFilter(watched, event);
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            const QWidget* control = widget();
            const QWidget* area = parentWidget();
            if (control && area && control->isVisible()) {
                // The frame and the area share coordinates, so a frame fully outside the area's
                // rect is out of sight.
                const bool inSight = area->rect().intersects(geometry());
                if (inSight && isHidden()) {
                    // Raising before showing puts the ring above controls laid out after its own.
                    raise();
                    show();
                } else if (!inSight && !isHidden()) {
                    hide();
                }
            }
        }
        return handled;
    }

    void paintEvent(QPaintEvent*) override
    {
        const QWidget* control = widget();
        if (!control)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QVariant insets = control->property(kInsetsProperty);
        // The frame's origin lies kFrameMargin outside the control, so a 100×30 control gives a
        // shape at (margin, margin), 100×30 before the insets.
        QRectF shape(kFrameMargin, kFrameMargin, control->width(), control->height());
        if (insets.isValid())
            shape = shape.marginsRemoved(insets.value<QMarginsF>());
        const QVariant radius = control->property(kRadiusProperty);
        paint(painter, shape, radius.isValid() ? radius.toReal() : kDefaultRadius);
    }
};

class Tracker final : public QObject {
public:
    // The style is made without a parent and then given to the Tracker, so it is deleted with the
    // Tracker.
    explicit Tracker(QObject* parent) : QObject(parent), m_style(new RingStyle)
    {
        m_style->setParent(this);
        // An application-wide filter sees key and mouse presses in every window, whichever widget
        // receives them.
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this] { update(); });
    }

    static Tracker* instance;

    bool keyboard() const { return m_keyboard; }
    // Returns null while the frame is hidden, for example when its control is scrolled out of
    // sight.
    QWidget* ringTarget() const { return m_frame && m_frame->isVisible() ? m_frame->widget() : nullptr; }

    void setTarget(QWidget* focusWidget, QWidget* target)
    {
        // A target equal to the focus widget counts as clearing the entry.
        if (target && target != focusWidget) {
            if (!m_targets.contains(focusWidget))
                connect(focusWidget, &QObject::destroyed, this, [this, focusWidget] { m_targets.remove(focusWidget); });
            m_targets.insert(focusWidget, target);
        } else if (m_targets.contains(focusWidget)) {
            // The key is kept with a null value rather than removed, so a later setTarget finds it
            // and makes no second destroyed connection.
            m_targets[focusWidget] = nullptr;
        }
        // For a widget without the focus, the next focus change picks up the new target.
        if (focusWidget == QApplication::focusWidget())
            update();
    }

    void update()
    {
        QWidget* focus = QApplication::focusWidget();
        QWidget* target = focus;
        if (focus) {
            // A QPointer reads null once its target is destroyed, and the ring then falls back to
            // the focused widget itself.
            const QPointer<QWidget> chosen = m_targets.value(focus);
            if (chosen)
                target = chosen;
        }
        // The ring shows only in keyboard mode, around a child widget, and outside popup windows.
        const bool show = m_keyboard && target && !target->isWindow() && target->parentWidget()
            && target->window()->windowType() != Qt::Popup;
        if (!show) {
            // The frame is kept for reuse; clearing its widget leaves it showing around nothing.
            if (m_frame)
                m_frame->setWidget(nullptr);
            return;
        }
        if (!m_frame)
            m_frame = new RingFrame(m_style);
        if (m_frame->widget() != target) {
            m_frame->setWidget(target);
            // Only one control's destroyed signal is connected at a time. Disconnecting the
            // previous one keeps its later destruction from clearing the ring around the new
            // control.
            if (m_watched != target) {
                if (m_watched)
                    disconnect(m_watched, &QObject::destroyed, this, nullptr);
                m_watched = target;
                // The ring lets go of a control before it is gone.
                connect(target, &QObject::destroyed, this, [this] {
                    if (m_frame)
                        m_frame->setWidget(nullptr);
                });
            }
        }
        // Repaints every time, so a changed shape or radius on the same control shows.
        m_frame->update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            // Switches only on a change, so ordinary typing does not re-run update() for each key.
            if (!m_keyboard) {
                m_keyboard = true;
                update();
            }
            // Returning true consumes the Enter, so the button does not also handle it.
            if (pressesButton(watched, static_cast<QKeyEvent*>(event)))
                return true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A mouse press hides the ring until the next key.
            if (m_keyboard) {
                m_keyboard = false;
                update();
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Enter on the focused button presses it, as Space does (a dialog's own default
    // button keeps Qt's handling).
    static bool pressesButton(QObject* watched, const QKeyEvent* key)
    {
        // Only a bare Return or Enter counts; the keypad modifier is allowed so keypad Enter
        // works, and auto-repeat is ignored so holding the key clicks once.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->isAutoRepeat()
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // The filter sees the event for each receiver it passes through; only the focused button's
        // own delivery clicks it.
        if (!button || button != QApplication::focusWidget() || !button->isEnabled())
            return false;
        // A button with a menu opens it on Enter, by its own keys.
        if (AccessibleRole::hasMenu(button))
            return false;
        // Auto-default push buttons are left to Qt's own Enter handling.
        if (const auto* push = qobject_cast<const QPushButton*>(button); push && push->autoDefault())
            return false;
        button->click();
        return true;
    }

    QProxyStyle* m_style;
    QPointer<RingFrame> m_frame;
    QPointer<QWidget> m_watched;
    QHash<QWidget*, QPointer<QWidget>> m_targets;
    bool m_keyboard = false;
};

Tracker* Tracker::instance = nullptr;

} // namespace

void install()
{
    // Does nothing when the Tracker already exists or when there is no application yet.
    if (Tracker::instance || !qApp)
        return;
    // The Tracker is parented to the application, and the destroyed hook clears the pointer so a
    // later install can make a new one.
    Tracker::instance = new Tracker(qApp);
    QObject::connect(Tracker::instance, &QObject::destroyed, [] { Tracker::instance = nullptr; });
}

void setShape(QWidget* widget, const QMarginsF& insets, qreal radius)
{
    // RingFrame reads these properties at paint time, so a change shows at the frame's next
    // repaint.
    widget->setProperty(kInsetsProperty, QVariant::fromValue(insets));
    widget->setProperty(kRadiusProperty, radius);
}

void setTarget(QWidget* focusWidget, QWidget* target)
{
    install();
    if (Tracker::instance)
        Tracker::instance->setTarget(focusWidget, target);
}

bool isKeyboardFocus()
{
    return Tracker::instance && Tracker::instance->keyboard();
}

bool isShownAround(const QWidget* widget)
{
    // True only while the frame is visible around exactly this widget.
    return Tracker::instance && widget && Tracker::instance->ringTarget() == widget;
}

void paint(QPainter& painter, const QRectF& shape, qreal radius)
{
    // A negative radius makes a capsule: a 40×20 shape gets radius 10.
    const qreal r = radius < 0 ? std::min(shape.width(), shape.height()) / 2.0 : radius;
    // The pen is centred on a path `middle` outside the shape, so the band covers from `from` to
    // `from + width` outside it; growing the radius by the same amount keeps the corners
    // concentric.
    const auto band = [&](qreal from, qreal width, const QColor& color) {
        const qreal middle = from + width / 2.0;
        painter.setPen(QPen(color, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(Painting::roundedRect(shape.adjusted(-middle, -middle, middle, middle), r + middle));
    };
    // The painter's pen and brush are restored for the caller.
    painter.save();
    // The accent band lies outside the white one and starts where the white one ends, so the two
    // do not overlap.
    band(InnerWidth, OuterWidth, Palette::accent());
    band(0, InnerWidth, Qt::white);
    painter.restore();
}

} // namespace muralis::FocusRing
