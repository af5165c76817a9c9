#pragma once

#include <QString>

namespace muralis {

// How the desktop knows this program: one reverse-DNS application id names the
// desktop entry, the metainfo, the icon in the theme and the Wayland app id.
namespace AppIdentity {
// "io.github.muralis.Muralis".
QString id();
// The program's file name, "muralis".
QString programName();
// Whether the program at `executable` is an installed one: it lies in "<prefix>/bin"
// beside the desktop entry "<prefix>/share/applications/<id>.desktop".
bool isInstalled(const QString& executable);
// The icon a desktop entry or a notification names for the program at `executable`:
// the id when the program is installed (the theme has it), else the icon the build
// put beside the program ("<folder>/share/icons/hicolor/scalable/apps/<id>.svg") by
// its absolute path, else the id.
QString iconFor(const QString& executable);
} // namespace AppIdentity

} // namespace muralis
