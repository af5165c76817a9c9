#pragma once

#include "screens/settings/SettingsItem.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace muralis {

class SettingsItemRow;

// A titled column of settings cards: the title at 18 semibold, then one card per
// item, 12 apart, all 24 in from the sides.
class SettingsSection final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Spacing = 16;
    static constexpr int CardSpacing = 12;
    static constexpr int PaddingX = 24;
    static constexpr qreal TitleSize = 18;

    SettingsSection(const QString& title, const QList<SettingsItem>& items, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    // The title's text after its emoji.
    QLabel* titleLabel() const { return m_titleLabel; }
    const QList<SettingsItemRow*>& rows() const { return m_rows; }

    // Shows only the cards that match `text` (see SettingsItemRow::matches); the
    // section itself hides when a search leaves it no card. Returns how many show.
    int applySearch(const QString& text);

private:
    QString m_title;
    QLabel* m_titleLabel = nullptr;
    QList<SettingsItemRow*> m_rows;
};

} // namespace muralis
