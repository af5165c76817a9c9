#include "base/LogCategories.h"

namespace muralis {

// Info and above by default; debug lines (chatter) only when the rules ask for them.

Q_LOGGING_CATEGORY(lcApp, "muralis.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSettings, "muralis.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCatalog, "muralis.catalog", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLibrary, "muralis.library", QtInfoMsg)
Q_LOGGING_CATEGORY(lcEngine, "muralis.engine", QtInfoMsg)
Q_LOGGING_CATEGORY(lcVideo, "muralis.engine.video", QtInfoMsg)
Q_LOGGING_CATEGORY(lcScreens, "muralis.screens", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlatform, "muralis.platform", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWayland, "muralis.platform.wayland", QtInfoMsg)
Q_LOGGING_CATEGORY(lcX11, "muralis.platform.x11", QtInfoMsg)

} // namespace muralis
