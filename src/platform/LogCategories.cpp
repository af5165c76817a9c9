/*
 * Defines one Qt logging category per program area, so logging rules can switch each area's output
 * on or off.
 */
#include "platform/LogCategories.h"

namespace muralis {

// Dotted names nest: a rule such as muralis.platform.* covers the Wayland and X11 categories.
Q_LOGGING_CATEGORY(lcApp, "muralis.app")
Q_LOGGING_CATEGORY(lcSettings, "muralis.settings")
Q_LOGGING_CATEGORY(lcCatalog, "muralis.catalog")
Q_LOGGING_CATEGORY(lcLibrary, "muralis.library")
Q_LOGGING_CATEGORY(lcEngine, "muralis.engine")
Q_LOGGING_CATEGORY(lcVideo, "muralis.engine.video")
Q_LOGGING_CATEGORY(lcScreens, "muralis.screens")
Q_LOGGING_CATEGORY(lcPlatform, "muralis.platform")
Q_LOGGING_CATEGORY(lcWayland, "muralis.platform.wayland")
Q_LOGGING_CATEGORY(lcX11, "muralis.platform.x11")

} // namespace muralis
