#pragma once

#include "engine/DisplayTarget.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace muralis {

// The floating list of display targets over the set-as-wallpaper pill: one row
// per target, the text of "all_displays" for all displays, else the display's name. Rows are
// highlighted under the pointer, keyed by their title (so two displays of the same
// name light up together). Opened from the keyboard, the rows are a menu: the
// arrows, Home, End, Tab and Shift+Tab go round them, Enter or Space chooses one,
// and Escape asks the opener to close it (`closeRequested`).
class DisplayMenu final : public QWidget {
    Q_OBJECT
public:
    static constexpr int PaddingY = 6;
    static constexpr int MinimumWidth = 140;
    static constexpr qreal CornerRadius = 10;
    static constexpr qreal ShadowRadius = 10;
    static constexpr qreal ShadowOffsetY = 4;

    DisplayMenu(const QList<DisplayTarget>& targets, std::function<void(const DisplayTarget&)> choose,
                QWidget* parent = nullptr);

    // The row's title: the display's name, or the text of "all_displays" for all displays.
    static QString menuRowTitle(const DisplayTarget& target);
    // "display.2" for all displays, "display" for one.
    static QString menuRowSymbol(const DisplayTarget& target);

    const QList<DisplayTarget>& targets() const { return m_targets; }
    QList<QAbstractButton*> rows() const { return m_rows; }
    bool isRowHovered(const QString& title) const { return m_rowHover.value(title); }
    void handleMenuItemHover(const QString& title, bool hovering);
    // Puts the keyboard on the first row.
    void focusFirstRow();
    bool hasFocusInside() const;

    // Where the card's menu floats: over the pill, lifted by `offsetY`, in the
    // coordinates of this menu's parent.
    void placeOver(const QWidget* pill, int offsetY);

signals:
    void hoverChanged(bool hovering);
    // Escape in the menu: the opener closes it and takes the keyboard back.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<DisplayTarget> m_targets;
    QList<QAbstractButton*> m_rows;
    QHash<QString, bool> m_rowHover;
    int m_shadowMargin;
};

} // namespace muralis
