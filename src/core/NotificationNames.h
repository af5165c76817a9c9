#pragma once

#include <QLatin1String>

namespace muralis {

// Names of the notifications shared between the parts of the program, posted on
// NotificationCenter::defaultCenter(). Object empty unless said.
namespace NotificationNames {
// After a language change; object: the new language's code (QString).
inline constexpr QLatin1String languageChanged("languageChanged");
// After any start, stop, pause, resume, mute or unmute of the video wallpaper.
inline constexpr QLatin1String videoWallpaperStateChanged("videoWallpaperStateChanged");
// After every save of the settings.
inline constexpr QLatin1String intelligentWallpaperControlChanged("IntelligentWallpaperControlChanged");
// After the menu-bar setting changed; user info "enabled" (bool).
inline constexpr QLatin1String improvedMenuBarSyncChanged("ImprovedMenuBarSyncChanged");
// From the window monitor; user info "displayID" (quint32).
inline constexpr QLatin1String wallpaperShouldPauseForDisplay("wallpaperShouldPauseForDisplay");
inline constexpr QLatin1String wallpaperShouldResumeForDisplay("wallpaperShouldResumeForDisplay");
// After a new local wallpaper folder was chosen.
inline constexpr QLatin1String localWallpaperPathChanged("localWallpaperPathChanged");
// After a local wallpaper was deleted; object: the item.
inline constexpr QLatin1String localWallpaperDeleted("localWallpaperDeleted");
// User info "wallpaperId" (download id), "progress" (double 0..1), "downloadStats"
// (DownloadStats, or an invalid QVariant when there are none).
inline constexpr QLatin1String downloadProgressUpdated("DownloadProgressUpdated");
// User info "wallpaper", "success", "downloadId", "resolution", and "error" on failure.
inline constexpr QLatin1String wallpaperDownloadCompleted("WallpaperDownloadCompleted");
inline constexpr QLatin1String appEnteredForegroundMode("appEnteredForegroundMode");
inline constexpr QLatin1String appEnteredBackgroundMode("appEnteredBackgroundMode");
inline constexpr QLatin1String wallpaperSetCompleted("WallpaperSetCompleted");
// Another page asks the settings page to bring a row into view and to its field;
// user info "row" (the row's object name, QString).
inline constexpr QLatin1String revealSettingsRow("revealSettingsRow");
} // namespace NotificationNames

// Keys of the user info maps above.
namespace UserInfoKeys {
inline constexpr QLatin1String enabled("enabled");
inline constexpr QLatin1String displayID("displayID");
inline constexpr QLatin1String wallpaperId("wallpaperId");
inline constexpr QLatin1String progress("progress");
inline constexpr QLatin1String downloadStats("downloadStats");
inline constexpr QLatin1String wallpaper("wallpaper");
inline constexpr QLatin1String success("success");
inline constexpr QLatin1String downloadId("downloadId");
inline constexpr QLatin1String resolution("resolution");
inline constexpr QLatin1String error("error");
inline constexpr QLatin1String row("row");
} // namespace UserInfoKeys

} // namespace muralis
