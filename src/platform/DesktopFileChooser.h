#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace muralis::DesktopFileChooser {

// Whether the XDG desktop portal can show the desktop's own file chooser here: its
// service is installed under one of `dataFolders` (the XDG data folders), with a
// back end that offers a file chooser for one of the desktops in `currentDesktop`
// (XDG_CURRENT_DESKTOP, colon-separated), or the GTK back end, which the portal
// falls back to when no back end names the desktop.
bool portalOffersFileChooser(const QStringList& dataFolders, const QString& currentDesktop);

// The platform theme the program asks Qt for ("xdgdesktopportal", whose file dialogs
// are the portal's and which takes the desktop's own theme for everything else),
// or nothing to leave Qt's choice: the user's own choice (`chosenTheme`), a run
// without a desktop (`platform` "offscreen"), a Qt without the portal theme's plugin
// in `pluginsFolder` and a desktop without a portal all keep Qt's choice, so Qt's
// own dialog shows where no portal runs.
QByteArray platformTheme(const QByteArray& chosenTheme, const QByteArray& platform, const QString& pluginsFolder,
                         const QStringList& dataFolders, const QString& currentDesktop);

// The XDG data folders of this session ($XDG_DATA_HOME, then $XDG_DATA_DIRS).
QStringList dataFolders();

} // namespace muralis::DesktopFileChooser
