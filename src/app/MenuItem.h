#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace muralis {

// The seven pages of the main window, in sidebar order.
enum class MenuItem {
    wallpapers,
    downloads,
    local,
    favorites,
    settings,
    about,
    donate,
};

namespace MenuItems {

// Every page in sidebar order.
QList<MenuItem> allCases();

// "wallpapers", "downloads", "local_wallpapers", "favorites", "settings", "about", "donate".
QString rawValue(MenuItem item);
// The page with exactly this raw value (case-sensitive), or none.
std::optional<MenuItem> fromRawValue(const QString& rawValue);

QString titleKey(MenuItem item);
QString subtitleKey(MenuItem item);
// The texts in the current interface language.
QString title(MenuItem item);
QString subtitle(MenuItem item);

// The page's symbol name, e.g. "photo.on.rectangle".
QString symbolName(MenuItem item);
QColor pageColor(MenuItem item);
// White on a selected row, the page colour otherwise.
QColor iconColor(MenuItem item, bool selected);

} // namespace MenuItems

} // namespace muralis
