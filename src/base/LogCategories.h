#pragma once

// The program's log areas. Each area writes under its own category, so
// QT_LOGGING_RULES turns one up or down ("muralis.engine.debug=true",
// "muralis.catalog.info=false"); warnings go out at warning level. Debug lines
// are off until a rule turns them on.

#include <QLoggingCategory>

namespace muralis {

Q_DECLARE_LOGGING_CATEGORY(lcApp)      // muralis.app: start, windows, tray
Q_DECLARE_LOGGING_CATEGORY(lcSettings) // muralis.settings: preferences, language
Q_DECLARE_LOGGING_CATEGORY(lcCatalog)  // muralis.catalog: catalogue requests, update check
Q_DECLARE_LOGGING_CATEGORY(lcLibrary)  // muralis.library: downloads, favourites, local files, cache
Q_DECLARE_LOGGING_CATEGORY(lcEngine)   // muralis.engine: wallpapers, displays, the change timer
Q_DECLARE_LOGGING_CATEGORY(lcVideo)    // muralis.engine.video: the video wallpaper and its pipeline
Q_DECLARE_LOGGING_CATEGORY(lcScreens)  // muralis.screens: pages and sheets
Q_DECLARE_LOGGING_CATEGORY(lcPlatform) // muralis.platform: desktop services, files, D-Bus
Q_DECLARE_LOGGING_CATEGORY(lcWayland)  // muralis.platform.wayland: the Wayland connection
Q_DECLARE_LOGGING_CATEGORY(lcX11)      // muralis.platform.x11: the X connection

// One of the areas above, for a helper that logs on its caller's behalf
// (`qCWarning(area)` works with it as with the area itself).
using LogArea = const QLoggingCategory& (*)();

} // namespace muralis
