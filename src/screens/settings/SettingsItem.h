#pragma once

#include <QString>

class QWidget;

namespace muralis {

// One card of the settings page: its title and description, already in the
// current language, and the setting row shown at its right.
struct SettingsItem {
    QString title;
    QString subtitle;
    QWidget* content = nullptr;
};

} // namespace muralis
