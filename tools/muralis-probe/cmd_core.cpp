/*
 * Runs three commands that read the application's state: `languages` lists every supported
 * language, `text` prints localized strings, and `settings` prints each stored setting. `settings`
 * depends on the keyring. It waits up to 5 s for the API key to load before printing, then saves
 * the settings and waits up to 5 s more for the key store to finish. Both waits go through
 * `waitFor`, which returns at once if its condition already holds. The API key value itself is
 * never printed, only whether it is empty.
 */
#include "ProbeCommand.h"

#include "app/AppServices.h"
#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "platform/SystemLanguages.h"
#include "platform/UserDefaults.h"

#include <QEventLoop>
#include <QTimer>

namespace muralis::probe {
namespace {

// Each keyring wait is bounded separately, so `settings` can take up to about 10 s in all.
constexpr int kKeyringWaitMs = 5000;

// Runs the event loop until `done` holds or the time is up; true when it holds.
template<typename Signal>
bool waitFor(const SettingsManager& settings, Signal signal, const std::function<bool()>& done)
{
    // Checking first avoids waiting out the full timer for a signal that was emitted before the
    // connection existed.
    if (done())
        return true;
    QEventLoop loop;
    QTimer::singleShot(kKeyringWaitMs, &loop, &QEventLoop::quit);
    // Each emission re-tests the condition, so an emission that leaves it false does not end the
    // wait.
    QObject::connect(&settings, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    loop.exec();
    // A false result here means the timer ended the loop.
    return done();
}

QString text(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Prints one tab-separated line per language: its raw code, then its display name.
const ProbeRegistration languages({QStringLiteral("languages"), QStringLiteral("languages"), [](const QStringList&) {
                                       for (SupportedLanguage l : LocalizationManager::allCases())
                                           out() << LocalizationManager::rawValue(l) << '\t'
                                                 << LocalizationManager::displayName(l) << '\n';
                                       return 0;
                                   }});

const ProbeRegistration texts({QStringLiteral("text"), QStringLiteral("text [--lang CODE] KEY..."),
                               [](const QStringList& arguments) {
                                   QStringList args = arguments;
                                   // Whatever remains in `args` after the option is taken is
                                   // treated as the keys to look up.
                                   const QString code = takeOption(args, QStringLiteral("--lang"));
                                   if (args.isEmpty()) {
                                       err() << "text: give at least one key\n";
                                       return 2;
                                   }
                                   // Read-only: the user's language choice is never changed by the probe.
                                   LocalizationManager& manager = services().localization();
                                   // `--lang` overrides the language for this run only; without
                                   // it, the current language is used.
                                   SupportedLanguage language = manager.currentLanguage();
                                   if (!code.isEmpty()) {
                                       // An unknown code is a usage error (exit 2), the same as
                                       // giving no keys.
                                       const auto chosen = LocalizationManager::fromCode(code);
                                       if (!chosen) {
                                           err() << "text: unknown language code " << code << "\n";
                                           return 2;
                                       }
                                       language = *chosen;
                                   }
                                   // One output line per key, in the order given. A repeated key
                                   // prints twice.
                                   for (const QString& key : std::as_const(args))
                                       out() << manager.localizedString(key, language) << '\n';
                                   return 0;
                               }});

const ProbeRegistration settingsCommand(
    {QStringLiteral("settings"), QStringLiteral("settings"), [](const QStringList&) {
         SettingsManager& s = services().settings();
         // On a timeout the command still prints, using whatever key state is loaded so far.
         if (!waitFor(s, &SettingsManager::apiKeyLoadFinished, [&s] { return s.isApiKeyLoaded(); }))
             err() << "settings: the keyring did not answer\n";

         QStringList sources;
         // Sources are walked in `allCases` order, so the comma list has a fixed order whatever
         // order they were stored in.
         for (WallpaperSource source : allCases<WallpaperSource>())
             if (s.wallpaperSources().contains(source))
                 sources << rawValue(source);
         // Each row pairs the settings' own key constant with a text form of its value. Paths are
         // printed fully encoded, and the API key shows only as <empty> or <set>. A key made only
         // of whitespace counts as empty.
         const QList<std::pair<QString, QString>> rows{
             {SettingsManager::WallpaperChangeFrequencyKey, rawValue(s.wallpaperChangeFrequency())},
             {SettingsManager::WallpaperChangeModeKey, rawValue(s.wallpaperChangeMode())},
             {SettingsManager::WallpaperSourcesKey, sources.join(u',')},
             {SettingsManager::DownloadPathKey, s.downloadPath().toString(QUrl::FullyEncoded)},
             {SettingsManager::LocalWallpaperPathKey, s.localWallpaperPath().toString(QUrl::FullyEncoded)},
             {SettingsManager::CacheCleanupFrequencyKey, rawValue(s.cacheCleanupFrequency())},
             {SettingsManager::EnergySavingModeKey, rawValue(s.energySavingMode())},
             {SettingsManager::VideoWallpaperFrameRateKey, rawValue(s.videoWallpaperFrameRate())},
             {SettingsManager::DynamicWallpaperVolumeKey, QString::number(s.dynamicWallpaperVolume())},
             {SettingsManager::LaunchAtLoginKey, text(s.launchAtLogin())},
             {SettingsManager::PexelsApiKeyKey,
              s.pexelsApiKey().trimmed().isEmpty() ? QStringLiteral("<empty>") : QStringLiteral("<set>")},
             {SettingsManager::AutoCheckUpdateKey, text(s.autoCheckUpdate())},
             {SettingsManager::UpdateCheckFrequencyKey, rawValue(s.updateCheckFrequency())},
             {SettingsManager::IntelligentWallpaperControlKey, text(s.intelligentWallpaperControl())},
             {SettingsManager::HideDesktopIconsKey, text(s.hideDesktopIcons())},
         };
         for (const auto& [key, value] : rows)
             out() << key << '=' << value << '\n';
         // Flushed before the save, so the listing appears even while the keyring wait below runs.
         out().flush();

         // As the application does when its window first shows.
         s.saveSettings();
         // The save can leave a key store pending. Waiting lets it complete before the process
         // exits.
         if (!waitFor(s, &SettingsManager::apiKeyStoreFinished, [&s] { return !s.isApiKeyStorePending(); }))
             err() << "settings: the keyring did not answer the save\n";
         return 0;
     }});

} // namespace
} // namespace muralis::probe
