/*
 * Makes the picker rows for five enumerated settings through one template. Each row lists the
 * cases of one enum with localised texts. It reads and writes the value through a pair of
 * SettingsManager member pointers, and refreshes when that setting's change signal fires. The
 * public functions differ only in their enum, their text keys, their object name and their
 * accessors.
 */
#include "screens/settings/SettingsPickerRows.h"

#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "screens/settings/OptionPickerRow.h"
#include "screens/settings/SettingsRowFrame.h"

#include <functional>

namespace muralis {

namespace {

// A picker row over one enumerated setting: its cases in order, each with its text.
template<typename E>
OptionPickerRow* makeRow(const char* name, const QString& label, const QString& title, SettingsManager& settings,
                         std::function<QString(E)> text, E (SettingsManager::*get)() const,
                         void (SettingsManager::*set)(E), void (SettingsManager::*changed)(), QWidget* parent)
{
    QList<OptionPickerRow::Option> options;
    // Each option stores the case as an int; the setter casts it back with E(value), so option
    // values are the enum's underlying numbers.
    for (E value : allCases<E>())
        options.append({text(value), int(value)});
    // The lambdas keep a reference to settings, so settings must outlive the row.
    auto* row = new OptionPickerRow(
        label, title, options, [&settings, get] { return int((settings.*get)()); },
        [&settings, set](int value) { (settings.*set)(E(value)); }, parent);
    // The object name lets each row be found by name.
    row->setObjectName(QLatin1String(name));
    // A change made elsewhere, for example by another row, reloads the shown choice through the
    // getter.
    QObject::connect(&settings, changed, row, &OptionPickerRow::refresh);
    // The same change signal is also handed to saveSettingsOnChange together with the row.
    saveSettingsOnChange(row, settings, changed);
    return row;
}

} // namespace

OptionPickerRow* makeWallpaperChangeFrequencySetting(SettingsManager& settings, QWidget* parent)
{
    // One localised string serves as both the label and the title.
    const QString label = L(QStringLiteral("switch_frequency"));
    return makeRow<WallpaperChangeFrequency>(
        "WallpaperChangeFrequencySetting", label, label, settings,
        [](WallpaperChangeFrequency f) { return L(displayNameKey(f)); }, &SettingsManager::wallpaperChangeFrequency,
        &SettingsManager::setWallpaperChangeFrequency, &SettingsManager::wallpaperChangeFrequencyChanged, parent);
}

OptionPickerRow* makeWallpaperChangeModeSetting(SettingsManager& settings, QWidget* parent)
{
    const QString label = L(QStringLiteral("switch_method"));
    // Mode texts are looked up by rawValue(m) rather than by a display-name key.
    return makeRow<WallpaperChangeMode>(
        "WallpaperChangeModeSetting", label, label, settings, [](WallpaperChangeMode m) { return L(rawValue(m)); },
        &SettingsManager::wallpaperChangeMode, &SettingsManager::setWallpaperChangeMode,
        &SettingsManager::wallpaperChangeModeChanged, parent);
}

OptionPickerRow* makeCacheCleanupFrequencySetting(SettingsManager& settings, QWidget* parent)
{
    const QString label = L(QStringLiteral("cleanup_frequency"));
    return makeRow<CacheCleanupFrequency>(
        "CacheCleanupFrequencySetting", label, label, settings,
        [](CacheCleanupFrequency f) { return L(displayNameKey(f)); }, &SettingsManager::cacheCleanupFrequency,
        &SettingsManager::setCacheCleanupFrequency, &SettingsManager::cacheCleanupFrequencyChanged, parent);
}

OptionPickerRow* makeEnergySavingModeSetting(SettingsManager& settings, QWidget* parent)
{
    // The only row here with a separate label and title key.
    return makeRow<EnergySavingMode>(
        "EnergySavingModeSetting", L(QStringLiteral("energy_saving")), L(QStringLiteral("energy_saving_mode")),
        settings, [](EnergySavingMode m) { return L(rawValue(m)); }, &SettingsManager::energySavingMode,
        &SettingsManager::setEnergySavingMode, &SettingsManager::energySavingModeChanged, parent);
}

OptionPickerRow* makeVideoFrameRateSetting(SettingsManager& settings, QWidget* parent)
{
    const QString label = L(QStringLiteral("video_framerate"));
    // The setting is read and written through the videoWallpaperFrameRate accessors.
    return makeRow<VideoFrameRate>(
        "VideoFrameRateSetting", label, label, settings, [](VideoFrameRate r) { return L(displayNameKey(r)); },
        &SettingsManager::videoWallpaperFrameRate, &SettingsManager::setVideoWallpaperFrameRate,
        &SettingsManager::videoWallpaperFrameRateChanged, parent);
}

} // namespace muralis
