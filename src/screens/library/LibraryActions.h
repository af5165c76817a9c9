#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace muralis {

struct DownloadedItem;
struct LibraryServices;

// What the library pages' cards and sheets share when they act on a file.
namespace LibraryActions {

// Sets the file at `path` as the wallpaper: of every display, or, with several
// displays attached, of the one chosen in the display-choice window (nothing is
// set, and `finished` hears false, when that closes without a choice). Shows the setting
// notice with "setting_wallpaper_please_wait", asks the engine, then hides that
// notice and shows "wallpaper_set_success" or the engine's message (else
// "wallpaper_set_failed") as an error notice. A request that a newer one replaced
// reports nothing. `finished` runs on the main thread after the notices, unless
// `context` is gone by then.
void setAsWallpaper(const LibraryServices& services, const QString& path, QObject* context = nullptr,
                    std::function<void(bool success)> finished = {});

// "Download again" of a downloaded item, at the record's resolution: the library
// store fetches it anew and replaces the file only once the new one is whole; its
// one notice ("redownloading_wallpaper") follows the download's progress and goes
// when the download ends, however it ends. Nothing happens while that download
// already runs.
void redownload(const LibraryServices& services, const DownloadedItem& record);

// What a screen reader calls a card: its title, photo or video, and its size (left
// out while unknown).
QString cardName(const QString& title, bool isVideo, qint64 width, qint64 height);

} // namespace LibraryActions

} // namespace muralis
