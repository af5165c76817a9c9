#include "kit/FocusOrder.h"

#include "kit/AccessibleRole.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

namespace muralis::FocusOrder {

namespace {

constexpr const char* kScopeProperty = "muralisFocusScope";
constexpr int kVisibleMargin = 24;

void layoutWidgets(const QLayout* layout, QList<QWidget*>& widgets)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget())
            widgets.append(widget);
        else if (const QLayout* inner = item->layout())
            layoutWidgets(inner, widgets);
    }
}

// The child widgets of `parent` in reading order.
QList<QWidget*> orderedChildren(const QWidget* parent)
{
    QList<QWidget*> ordered;
    if (const QLayout* layout = parent->layout())
        layoutWidgets(layout, ordered);
    QList<QWidget*> children;
    for (QObject* object : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (widget && !widget->isWindow())
            children.append(widget);
    }
    // A layout may hold a widget of another parent; only the children count.
    QList<QWidget*> result;
    for (QWidget* widget : std::as_const(ordered))
        if (children.contains(widget) && !result.contains(widget))
            result.append(widget);
    for (QWidget* widget : std::as_const(children))
        if (!result.contains(widget))
            result.append(widget);
    return result;
}

bool isTabStop(const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled() && !widget->focusProxy();
}

// The tab stops under `parent` in order. `anchor` (the focused widget, which may
// just have been hidden or turned off) keeps its place among them, so that the
// focus goes on from where it was rather than from the start.
void collect(const QWidget* parent, QList<QWidget*>& stops, const QWidget* anchor = nullptr, bool hidden = false)
{
    for (QWidget* child : orderedChildren(parent)) {
        const bool holdsAnchor = anchor && (child == anchor || child->isAncestorOf(anchor));
        const bool childHidden = hidden || child->isHidden();
        if (childHidden && !holdsAnchor)
            continue;
        if (child == anchor || (!childHidden && isTabStop(child)))
            stops.append(child);
        collect(child, stops, anchor, childHidden);
    }
}

// The innermost shown focus scope holding `widget`, else `root`.
QWidget* scopeOf(QWidget* widget, QWidget* root)
{
    for (QWidget* w = widget; w && w != root; w = w->parentWidget()) {
        if (w->property(kScopeProperty).toBool() && w->isVisible())
            return w;
    }
    return root;
}

void revealInScrollAreas(QWidget* widget, const QWidget* root)
{
    for (QWidget* w = widget->parentWidget(); w && w != root; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w))
            area->ensureWidgetVisible(widget, kVisibleMargin, kVisibleMargin);
    }
}

} // namespace

QList<QWidget*> tabStops(QWidget* root)
{
    QList<QWidget*> stops;
    if (root)
        collect(root, stops);
    return stops;
}

bool focusNextPrevChild(QWidget* root, bool next)
{
    QWidget* focus = QApplication::focusWidget();
    // The focused control went out of sight with its part of the window (Qt hands
    // the focus on as it hides): the keyboard goes near where it was, not on round
    // the window to its start. A control hidden alone keeps its place below.
    if (next && focus && root->isAncestorOf(focus) && !focus->isVisible() && focus->parentWidget()
        && !focus->parentWidget()->isVisible() && focusNear(focus))
        return true;
    QWidget* scope = focus && root->isAncestorOf(focus) ? scopeOf(focus, root) : root;
    // Where the focus is now: the focused stop, or the stop holding the focused
    // widget; a focused widget that is no stop (any more) keeps its place.
    QWidget* anchor = focus && scope->isAncestorOf(focus) ? focus : nullptr;
    for (QWidget* w = anchor; w && w != scope; w = w->parentWidget()) {
        if (isTabStop(w) && w->isVisible()) {
            anchor = w;
            break;
        }
    }
    QList<QWidget*> stops;
    collect(scope, stops, anchor);
    const qsizetype at = anchor ? stops.indexOf(anchor) : -1;
    if (at >= 0 && !(isTabStop(anchor) && anchor->isVisible()))
        stops.removeAt(at);
    if (stops.isEmpty())
        return false;
    qsizetype to;
    if (at < 0)
        to = next ? 0 : stops.size() - 1;
    else if (!stops.contains(anchor)) // the anchor left: `at` is the stop after it
        to = next ? at % stops.size() : (at + stops.size() - 1) % stops.size();
    else
        to = (at + (next ? 1 : stops.size() - 1)) % stops.size();
    QWidget* target = stops.at(to);
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    revealInScrollAreas(target, scope);
    return true;
}

bool focusNear(QWidget* gone)
{
    if (!gone)
        return false;
    for (QWidget* around = gone->parentWidget(); around; around = around->parentWidget()) {
        if (!around->isVisible())
            continue;
        const QList<QWidget*> stops = tabStops(around);
        QWidget* chosen = nullptr;
        for (QWidget* stop : stops) {
            if (stop == gone || gone->isAncestorOf(stop) || !stop->isVisible())
                continue;
            if (!chosen)
                chosen = stop;
            // Where the part that went was one of several (a page of the window),
            // the tab of that part is nearest: it is where the person was.
            if (AccessibleRole::isSelected(stop)
                && QAccessible::queryAccessibleInterface(stop)->role() == QAccessible::PageTab) {
                chosen = stop;
                break;
            }
        }
        if (chosen) {
            chosen->setFocus(Qt::OtherFocusReason);
            revealInScrollAreas(chosen, chosen->window());
            return true;
        }
        if (around->isWindow())
            break;
    }
    return false;
}

namespace {

class FocusReturn final : public QObject {
public:
    FocusReturn(QWidget* sheet, QWidget* opener) : QObject(sheet), m_opener(opener) { sheet->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && watched == parent() && m_opener) {
            if (m_opener->isVisible() && m_opener->isEnabled() && m_opener->focusPolicy() != Qt::NoFocus)
                m_opener->setFocus(Qt::OtherFocusReason);
            else
                focusNear(m_opener);
            if (m_opener->window()->isVisible())
                m_opener->activateWindow();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_opener;
};

} // namespace

void returnFocusWhenHidden(QWidget* sheet)
{
    QWidget* opener = QApplication::focusWidget();
    if (opener && opener->window() != sheet)
        new FocusReturn(sheet, opener);
}

void setFocusScope(QWidget* scope, bool isScope)
{
    scope->setProperty(kScopeProperty, isScope);
}

} // namespace muralis::FocusOrder
