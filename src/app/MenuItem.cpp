/*
 * Keeps a single static table that gives each MenuItem its raw string, title and subtitle
 * localization keys, symbol name and color function. Each accessor finds the item's row in that
 * table and returns one of its fields, translating the keys on each call where a localized string
 * is asked for.
 */
#include "app/MenuItem.h"

#include "core/LocalizationManager.h"
#include "kit/Palette.h"

#include <array>

namespace muralis::MenuItems {

namespace {

// color is a function pointer called on each lookup, so the palette's value is read at that time
// rather than stored.
struct PageInfo {
    MenuItem item;
    const char* rawValue;
    const char* titleKey;
    const char* subtitleKey;
    const char* symbol;
    QColor (*color)();
};

const std::array<PageInfo, 7>& pages()
{
    // Rows must stay in MenuItem's enum order, because info indexes this table by the enum's
    // integer value; a row out of place returns another page's data.
    static const std::array<PageInfo, 7> table{{
        {MenuItem::wallpapers, "wallpapers", "sidebar_wallpapers", "sidebar_wallpapers_subtitle", "photo.on.rectangle",
         &Palette::blue},
        {MenuItem::downloads, "downloads", "sidebar_downloads", "sidebar_downloads_subtitle", "arrow.down.circle",
         &Palette::green},
        {MenuItem::local, "local_wallpapers", "sidebar_local", "sidebar_local_subtitle", "folder", &Palette::orange},
        {MenuItem::favorites, "favorites", "favorites", "sidebar_favorites_subtitle", "heart", &Palette::pink},
        {MenuItem::settings, "settings", "sidebar_settings", "sidebar_settings_subtitle", "gearshape", &Palette::gray},
        {MenuItem::about, "about", "about", "sidebar_about_subtitle", "info.circle", &Palette::indigo},
        {MenuItem::donate, "donate", "sidebar_donate", "sidebar_donate_subtitle", "heart.fill", &Palette::red},
    }};
    return table;
}

const PageInfo& info(MenuItem item)
{
    return pages()[static_cast<size_t>(item)];
}

} // namespace

// Items come back in table order.
QList<MenuItem> allCases()
{
    QList<MenuItem> items;
    for (const PageInfo& page : pages())
        items.append(page.item);
    return items;
}

QString rawValue(MenuItem item)
{
    return QString::fromLatin1(info(item).rawValue);
}

// Matching is exact and case-sensitive: "local_wallpapers" gives MenuItem::local, while "local"
// gives nullopt.
std::optional<MenuItem> fromRawValue(const QString& rawValue)
{
    for (const PageInfo& page : pages()) {
        if (rawValue == QLatin1String(page.rawValue))
            return page.item;
    }
    return std::nullopt;
}

QString titleKey(MenuItem item)
{
    return QString::fromLatin1(info(item).titleKey);
}
QString subtitleKey(MenuItem item)
{
    return QString::fromLatin1(info(item).subtitleKey);
}
QString title(MenuItem item)
{
    return L(titleKey(item));
}
QString subtitle(MenuItem item)
{
    return L(subtitleKey(item));
}
QString symbolName(MenuItem item)
{
    return QString::fromLatin1(info(item).symbol);
}
QColor pageColor(MenuItem item)
{
    return info(item).color();
}

// A selected item is always drawn white, whatever its page color.
QColor iconColor(MenuItem item, bool selected)
{
    return selected ? QColor(Qt::white) : pageColor(item);
}

} // namespace muralis::MenuItems
