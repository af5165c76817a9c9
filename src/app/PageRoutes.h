#pragma once

#include <QObject>
#include <QString>

namespace muralis {

// The requests one page of a window makes of another, carried by the window's page
// context.
class PageRoutes final : public QObject {
    Q_OBJECT
signals:
    // The settings page brings the row with this object name into view and to its
    // field; asked right after switching to that page.
    void revealSettingsRow(const QString& row);
};

} // namespace muralis
