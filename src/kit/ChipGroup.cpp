/*
 * Makes a row of chips behave like a group of radio buttons for the keyboard and a screen reader.
 * The constructor marks the container as a named grouping, installs this object as the key filter
 * of each chip, and reruns updateStops whenever a chip toggles, so just one chip at a time keeps
 * Tab focus. eventFilter turns the arrow keys, Home and End on a chip into focus on the target
 * chip plus a click on it, wrapping at both ends. The group is parented to the container, which
 * container() relies on.
 */
#include "kit/ChipGroup.h"

#include "kit/AccessibleRole.h"
#include "kit/SelectableChip.h"

#include <QKeyEvent>
#include <QWidget>

namespace muralis {

ChipGroup::ChipGroup(QWidget* container, const QString& name, const QList<SelectableChip*>& chips) : QObject(container)
{
    setObjectName(QStringLiteral("chipGroup"));
    AccessibleRole::set(container, QAccessible::Grouping);
    setName(name);
    for (SelectableChip* chip : chips) {
        m_chips.append(chip);
        chip->installEventFilter(this);
        // The caller changes the selection, by a click or on its own: the stop follows.
        connect(chip, &QAbstractButton::toggled, this, &ChipGroup::updateStops);
    }
    // Run once at the start so the Tab stop is right before any chip toggles.
    updateStops();
}

QWidget* ChipGroup::container() const
{
    return static_cast<QWidget*>(parent());
}

void ChipGroup::setName(const QString& name)
{
    container()->setAccessibleName(name);
}

void ChipGroup::updateStops()
{
    // If several chips are selected, the first one wins; if none is, chip 0 keeps the stop so Tab
    // can still reach the group. A chip destroyed elsewhere is a null QPointer and is skipped, but
    // its index still counts.
    qsizetype chosen = -1;
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        if (m_chips.at(i) && m_chips.at(i)->isSelected() && chosen < 0)
            chosen = i;
    if (chosen < 0)
        chosen = 0;
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        if (SelectableChip* chip = m_chips.at(i))
            chip->setFocusPolicy(i == chosen ? Qt::TabFocus : Qt::NoFocus);
}

bool ChipGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keys with Ctrl, Alt or Meta pass through to the chip; Shift does not stop the handling.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QObject::eventFilter(watched, event);
    const qsizetype at = m_chips.indexOf(static_cast<SelectableChip*>(watched));
    if (at < 0 || m_chips.isEmpty())
        return QObject::eventFilter(watched, event);
    const bool rightToLeft = static_cast<QWidget*>(watched)->isRightToLeft();
    const qsizetype count = m_chips.size();
    qsizetype to = -1;
    switch (key->key()) {
    case Qt::Key_Right:
        to = rightToLeft ? at - 1 : at + 1;
        break;
    case Qt::Key_Left:
        to = rightToLeft ? at + 1 : at - 1;
        break;
    case Qt::Key_Down:
        to = at + 1;
        break;
    case Qt::Key_Up:
        to = at - 1;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = count - 1;
        break;
    default:
        return QObject::eventFilter(watched, event);
    }
    // With 4 chips, Left on chip 0 gives -1, and (-1 + 4) % 4 = 3, the last chip; Right on chip 3
    // gives 4, and 8 % 4 = 0, the first.
    to = (to + count) % count; // round at the ends, as radio buttons go
    QPointer<SelectableChip> chip = m_chips.at(to);
    // The target chip is gone: the key is still consumed, so nothing else acts on it.
    if (!chip)
        return true;
    chip->setFocus(Qt::TabFocusReason);
    // Chosen as a click chooses it: the caller's action runs.
    if (!chip->isSelected())
        chip->click();
    // Consumed, so the chip's own key handling does not also run.
    return true;
}

} // namespace muralis
