#include "kit/Announcement.h"

#include "kit/AccessibleRole.h"

#include <QAccessible>
#include <QWidget>

namespace muralis::Announcement {

namespace {

const QString kAnnouncerName = QStringLiteral("announcer");

} // namespace

QWidget* announcer(QWidget* window)
{
    if (!window)
        return nullptr;
    window = window->window();
    if (auto* known = window->findChild<QWidget*>(kAnnouncerName, Qt::FindDirectChildrenOnly))
        return known;
    auto* alert = new QWidget(window);
    alert->setObjectName(kAnnouncerName);
    alert->setAttribute(Qt::WA_TransparentForMouseEvents);
    alert->setFocusPolicy(Qt::NoFocus);
    // Inside the window, so that a screen reader places it there; one pixel, painting nothing.
    alert->setGeometry(0, 0, 1, 1);
    alert->lower();
    AccessibleRole::set(alert, QAccessible::AlertMessage);
    alert->hide();
    return alert;
}

void announce(QWidget* context, const QString& text)
{
    if (!context || text.isEmpty())
        return;
    QWidget* alert = announcer(context);
    alert->setAccessibleName(text);
    // The alert appears anew with its text already in place: that is what is read.
    alert->hide();
    alert->show();
    QAccessibleEvent event(alert, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

} // namespace muralis::Announcement
