#include "kit/AccessibleRole.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace muralis::AccessibleRole {

namespace {

constexpr const char* kRoleProperty = "muralisAccessibleRole";

QAccessibleInterface* roleFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(kRoleProperty);
    return role.isValid() ? new QAccessibleWidget(widget, QAccessible::Role(role.toInt())) : nullptr;
}

} // namespace

void set(QWidget* widget, QAccessible::Role role)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    widget->setProperty(kRoleProperty, int(role));
    // Asked for before, it was taken for a plain widget.
    if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(widget); known && known->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
}

} // namespace muralis::AccessibleRole
