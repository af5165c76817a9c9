#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace muralis {

class SelectableChip;

// Chips of which one is always chosen, as a keyboard and a screen reader meet a
// group of radio buttons: the chosen chip is the group's one stop of Tab; the arrow
// keys (left and right mirrored in a right-to-left layout), Home and End choose the
// next, previous, first or last chip as a click does and take the focus with them;
// and the widget that holds the chips is a group named by `name`.
class ChipGroup final : public QObject {
    Q_OBJECT
public:
    ChipGroup(QWidget* container, const QString& name, const QList<SelectableChip*>& chips);

    void setName(const QString& name);
    QWidget* container() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateStops();

    QList<QPointer<SelectableChip>> m_chips;
};

} // namespace muralis
