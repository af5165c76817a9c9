#pragma once

#include <QString>

namespace muralis {

// Where the program keeps its files. Its own files live in its private data folder
// (~/.local/share/muralis); the user's own Documents folder is never written.
namespace Places {
QString dataFolder();      // ~/.local/share/muralis
QString configFolder();    // ~/.config/muralis
QString cacheFolder();     // ~/.cache/muralis
QString preferencesFile(); // ~/.config/muralis/preferences.json
QString autostartFolder(); // ~/.config/autostart
QString homeFolder();
// The user's standard folders (Documents, Pictures, Desktop, Downloads, Videos, Music).
QStringList standardUserFolders();
// Joins a folder and a relative name; never lets the name climb out of the folder.
QString child(const QString& folder, const QString& name);
} // namespace Places

} // namespace muralis
