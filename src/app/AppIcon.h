#pragma once

#include <QIcon>

namespace muralis {

// The application's icon for its windows and the tray: the icon theme's (installed
// as the application id), else the picture bundled in the program.
QIcon appIcon();
// The bundled picture alone, drawn at the usual icon sizes.
QIcon bundledAppIcon();

} // namespace muralis
