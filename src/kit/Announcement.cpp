#include "kit/Announcement.h"

#include "kit/AccessibleRole.h"

#include <QAccessible>
#include <QWidget>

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

} // namespace

void announce(QWidget* context, const QString& text)
{
    if (!context || text.isEmpty())
        return;
    QWidget* window = context->window();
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
