/*
 * Gives the current value of one SettingsManager setting as a QVariant, looked up by the name of
 * its getter, so that table-driven tests can read and compare settings by name.
 */
#pragma once

#include "core/SettingsManager.h"

#include <QByteArrayView>
#include <QVariant>

namespace muralis::test {

// One setting of `settings` by the name of its getter, for tables of cases; an
// invalid QVariant for a name that is no setting.
inline QVariant settingValue(const SettingsManager& settings, QByteArrayView name)
{
    const SettingsManager& s = settings;
    // Names compare exactly and case matters. Getters whose result QVariant cannot take implicitly
    // are wrapped with QVariant::fromValue. Plain string and bool results convert directly. A name
    // that matches none of these falls through to the invalid QVariant at the end.
    if (name == "wallpaperChangeFrequency")
        return QVariant::fromValue(s.wallpaperChangeFrequency());
    if (name == "wallpaperChangeMode")
        return QVariant::fromValue(s.wallpaperChangeMode());
    if (name == "wallpaperSources")
        return QVariant::fromValue(s.wallpaperSources());
    if (name == "downloadPath")
        return s.downloadPath();
    if (name == "localWallpaperPath")
        return s.localWallpaperPath();
    if (name == "cacheCleanupFrequency")
        return QVariant::fromValue(s.cacheCleanupFrequency());
    if (name == "energySavingMode")
        return QVariant::fromValue(s.energySavingMode());
    if (name == "videoWallpaperFrameRate")
        return QVariant::fromValue(s.videoWallpaperFrameRate());
    if (name == "dynamicWallpaperVolume")
        return s.dynamicWallpaperVolume();
    if (name == "launchAtLogin")
        return s.launchAtLogin();
    if (name == "pexelsApiKey")
        return s.pexelsApiKey();
    if (name == "autoCheckUpdate")
        return s.autoCheckUpdate();
    if (name == "updateCheckFrequency")
        return QVariant::fromValue(s.updateCheckFrequency());
    if (name == "intelligentWallpaperControl")
        return s.intelligentWallpaperControl();
    if (name == "hideDesktopIcons")
        return s.hideDesktopIcons();
    return {};
}

} // namespace muralis::test
