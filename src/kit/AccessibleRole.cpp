/*
 * Gives widgets an accessibility role and button behaviour through dynamic properties (role,
 * inset, selection, menu open) and, for a menu's open action, a named MenuOpener child. A factory
 * registered with QAccessible on first use reads those properties when Qt builds a widget's
 * interface, and returns a ButtonAccessible, an InsetAccessible or a plain QAccessibleWidget.
 * Because Qt keeps an interface once made, set and setButton drop a cached one of the wrong kind.
 * setSelected and setMenuOpen post accessibility events when their value changes.
 */
#include "kit/AccessibleRole.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QWidget>

namespace muralis::AccessibleRole {

namespace {

constexpr const char* kRoleProperty = "muralisAccessibleRole";
constexpr const char* kButtonRoleProperty = "muralisButtonRole";
constexpr const char* kMenuOpenProperty = "muralisMenuOpen";
constexpr const char* kSelectedProperty = "muralisSelected";
constexpr const char* kInsetProperty = "muralisAccessibleInset";
// The opener's object name: the button's interface and the functions below find it by this among
// the button's direct children.
const QString kMenuOpenerName = QStringLiteral("muralisMenuOpener");

// Holds what opens a button's menu, as a child of the button.
class MenuOpener final : public QObject {
public:
    MenuOpener(std::function<void()> open, QObject* button) : QObject(button), m_open(std::move(open))
    {
        setObjectName(kMenuOpenerName);
    }
    void open() const
    {
        if (m_open)
            m_open();
    }

private:
    std::function<void()> m_open;
};

class ButtonAccessible final : public QAccessibleWidget {
public:
    ButtonAccessible(QAbstractButton* button, QAccessible::Role role) : QAccessibleWidget(button, role) {}

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        // With no accessible name set, the button's text stands in with mnemonic markers removed,
        // so "&Apply" is read as "Apply".
        if (t == QAccessible::Name && text.isEmpty())
            text = button()->text().remove(QLatin1Char('&'));
        return text;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const QAbstractButton* b = button();
        if (b->isCheckable()) {
            state.checkable = true;
            state.checked = b->isChecked();
        }
        state.pressed = b->isDown();
        // Selectable only once setSelected stored the property. A button never marked reports
        // neither selectable nor selected.
        if (const QVariant selected = b->property(kSelectedProperty); selected.isValid()) {
            state.selectable = true;
            state.selected = selected.toBool();
        }
        // A MenuOpener child makes the button expandable. Expanded and collapsed come from the
        // flag setMenuOpen keeps.
        if (opener()) {
            state.hasPopup = true;
            state.expandable = true;
            state.expanded = b->property(kMenuOpenProperty).toBool();
            state.collapsed = !state.expanded;
        }
        return state;
    }
    QStringList actionNames() const override
    {
        QStringList names;
        // A disabled button offers no actions, and doAction ignores them while disabled. The order
        // is Toggle, ShowMenu, Press, as each applies.
        if (!widget()->isEnabled())
            return names;
        if (button()->isCheckable())
            names << toggleAction();
        if (opener())
            names << showMenuAction();
        names << pressAction();
        return names;
    }
    void doAction(const QString& action) override
    {
        if (!widget()->isEnabled())
            return;
        if (action == showMenuAction()) {
            if (const MenuOpener* menu = opener())
                menu->open();
        } else if (action == pressAction() || action == toggleAction()) {
            // What a click does, the button's own reaction included.
            button()->click();
        }
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
    const MenuOpener* opener() const
    {
        return widget()->findChild<MenuOpener*>(kMenuOpenerName, Qt::FindDirectChildrenOnly);
    }
};

// A widget that paints room around its control (a shadow, a ring) is read as the
// control alone: its extents leave that room out.
class InsetAccessible final : public QAccessibleWidget {
public:
    InsetAccessible(QWidget* widget, QAccessible::Role role, const QMargins& inset)
        : QAccessibleWidget(widget, role)
        , m_inset(inset)
    {}
    QRect rect() const override
    {
        const QRect full = QAccessibleWidget::rect();
        const QRect inner = full.marginsRemoved(m_inset);
        // Margins larger than the widget leave an invalid rectangle, and the full one is used
        // instead. Example: a 100x40 widget with 6-pixel insets reports 88x28.
        return inner.isValid() ? inner : full;
    }

private:
    QMargins m_inset;
};

QAccessibleInterface* roleFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    // A button role wins over a plain role. A widget with a button role that is not a
    // QAbstractButton falls through to the plain role. With neither, this returns null and Qt's
    // other factories decide.
    if (const QVariant role = widget->property(kButtonRoleProperty); role.isValid()) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            return new ButtonAccessible(button, QAccessible::Role(role.toInt()));
    }
    const QVariant role = widget->property(kRoleProperty);
    if (!role.isValid())
        return nullptr;
    if (const QVariant inset = widget->property(kInsetProperty); inset.isValid())
        return new InsetAccessible(widget, QAccessible::Role(role.toInt()), inset.value<QMargins>());
    return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
}

void installFactory()
{
    // A function-local static is initialised once, so the factory is registered only on the first
    // call.
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// Asked for before, the widget was taken for something else: the next query makes it anew.
void forgetKnown(QWidget* widget, QAccessible::Role role, bool button)
{
    // A cached interface of another role, or a plain one where a button interface is wanted, is
    // deleted. A matching one stays.
    if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(widget);
        known && (known->role() != role || (button && !dynamic_cast<ButtonAccessible*>(known))))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
}

} // namespace

void set(QWidget* widget, QAccessible::Role role)
{
    installFactory();
    widget->setProperty(kRoleProperty, int(role));
    forgetKnown(widget, role, false);
}

void setInset(QWidget* widget, const QMargins& inset)
{
    // Only role and button kind are compared when forgetting, so an inset set after set() with the
    // same role does not rebuild a cached interface.
    widget->setProperty(kInsetProperty, QVariant::fromValue(inset));
}

void setButton(QAbstractButton* button, QAccessible::Role role)
{
    installFactory();
    button->setProperty(kButtonRoleProperty, int(role));
    forgetKnown(button, role, true);
}

void setMenu(QAbstractButton* button, std::function<void()> open)
{
    // Any earlier opener is deleted first, so one remains. As a child of the button, it goes away
    // with it.
    delete button->findChild<MenuOpener*>(kMenuOpenerName, Qt::FindDirectChildrenOnly);
    new MenuOpener(std::move(open), button);
}

void setSelected(QAbstractButton* button, bool selected)
{
    const QVariant before = button->property(kSelectedProperty);
    button->setProperty(kSelectedProperty, selected);
    // The first call always posts a Selection event, since no value was stored before. Later calls
    // post only on a change.
    if (before.isValid() && before.toBool() == selected)
        return;
    QAccessibleEvent event(button, QAccessible::Selection);
    QAccessible::updateAccessibility(&event);
}

void clearMenu(QAbstractButton* button)
{
    delete button->findChild<MenuOpener*>(kMenuOpenerName, Qt::FindDirectChildrenOnly);
}

bool isSelected(const QWidget* widget)
{
    return widget && widget->property(kSelectedProperty).toBool();
}

bool hasMenu(const QAbstractButton* button)
{
    return button && button->findChild<MenuOpener*>(kMenuOpenerName, Qt::FindDirectChildrenOnly);
}

void setMenuOpen(QAbstractButton* button, bool open)
{
    // An unset property reads false, so setMenuOpen(false) on a fresh button sends nothing.
    if (button->property(kMenuOpenProperty).toBool() == open)
        return;
    button->setProperty(kMenuOpenProperty, open);
    QAccessible::State changed;
    // Both flags are marked as changed, since opening sets one and clears the other.
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace muralis::AccessibleRole
