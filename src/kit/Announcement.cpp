#include "kit/Announcement.h"

#include "kit/AccessibleRole.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QWidget>
#include <QWindow>

namespace muralis::Announcement {

namespace {

const QString kAnnouncerName = QStringLiteral("announcer");

// Alerts a window keeps after they were told: a screen reader reads an alert's text
// when it gets to the event, which may be after the next one was raised; each text
// stays on its own alert until a few newer ones have come.
constexpr int kAlertsKept = 4;

// A new alert of `window`, shown with `text`, inside the window, so that a screen
// reader places it there; one pixel, painting nothing, taking no input.
QWidget* raiseAlert(QWidget* window, const QString& text)
{
    auto* alert = new QWidget(window);
    alert->setObjectName(kAnnouncerName);
    alert->setAttribute(Qt::WA_TransparentForMouseEvents);
    alert->setFocusPolicy(Qt::NoFocus);
    alert->setGeometry(0, 0, 1, 1);
    AccessibleRole::set(alert, QAccessible::AlertMessage);
    alert->setAccessibleName(text);
    alert->lower();
    alert->show();
    return alert;
}

// A window that hides puts its alerts away for good: shown again (back from the
// tray), it would otherwise show its last alert again, which a screen reader reads
// as news.
class AlertsPutAway final : public QObject {
public:
    explicit AlertsPutAway(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && watched == parent()) {
            auto* window = static_cast<QWidget*>(watched);
            for (QWidget* alert : window->findChildren<QWidget*>(kAnnouncerName, Qt::FindDirectChildrenOnly))
                alert->hide();
        }
        return QObject::eventFilter(watched, event);
    }
};

void putAlertsAwayOnHide(QWidget* window)
{
    constexpr const char* kWatched = "muralisAlertsPutAway";
    if (window->property(kWatched).toBool())
        return;
    window->setProperty(kWatched, true);
    new AlertsPutAway(window);
}

} // namespace

QWidget* windowOfThePerson()
{
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    // No window has the input (the desktop's panel has it a moment): the one of the
    // program's windows made last that shows (a sheet over the main window).
    const QWindowList windows = QGuiApplication::topLevelWindows(); // in the order they were made
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (!(*it)->isVisible())
            continue;
        for (QWidget* top : widgets) {
            if (top->windowHandle() != *it || qobject_cast<QMenu*>(top) || top->windowType() == Qt::ToolTip
                || top->windowType() == Qt::Popup)
                continue;
            return top;
        }
    }
    return nullptr;
}

void announceWhereThePersonIs(const QString& text)
{
    if (QWidget* window = windowOfThePerson())
        announce(window, text);
}

void announce(QWidget* context, const QString& text)
{
    if (!context || text.isEmpty())
        return;
    QWidget* window = context->window();
    putAlertsAwayOnHide(window);
    // Each text appears on an alert of its own, already in place when it shows: that
    // is what is read, however late. The older ones stop showing and, past a few, go.
    QList<QWidget*> earlier = window->findChildren<QWidget*>(kAnnouncerName, Qt::FindDirectChildrenOnly);
    for (QWidget* old : earlier)
        old->hide();
    while (earlier.size() >= kAlertsKept)
        delete earlier.takeFirst();
    QWidget* alert = raiseAlert(window, text);
    QAccessibleEvent event(alert, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

} // namespace muralis::Announcement
