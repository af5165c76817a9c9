#pragma once

#include "core/SettingsOptions.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace muralis {

class CredentialStore;
class FilePanels;
class GlobalNotificationManager;
class LoginItems;
class Scheduler;
class UserDefaults;

// The user's 15 settings. Changing a property only changes the value in memory (and
// signals when it differs); saveSettings() writes them all. The catalogue API key is
// kept in the keyring, never in the preferences file.
class SettingsManager final : public QObject {
    Q_OBJECT
public:
    // Preference keys, one per setting. The API key's name is its keyring entry.
    static const QString WallpaperChangeFrequencyKey;
    static const QString WallpaperChangeModeKey;
    static const QString WallpaperSourcesKey;
    static const QString DownloadPathKey;
    static const QString LocalWallpaperPathKey;
    static const QString CacheCleanupFrequencyKey;
    static const QString EnergySavingModeKey;
    static const QString VideoWallpaperFrameRateKey;
    static const QString DynamicWallpaperVolumeKey;
    static const QString LaunchAtLoginKey;
    static const QString PexelsApiKeyKey;
    // True once a key has been saved in the keyring: only then is the keyring read.
    static const QString ApiKeyInKeyringKey;
    static const QString AutoCheckUpdateKey;
    static const QString UpdateCheckFrequencyKey;
    static const QString IntelligentWallpaperControlKey;
    static const QString HideDesktopIconsKey;

    static constexpr double MaximumVolume = 100.0;

    // `dataFolder`: the program's data folder, home of the default folders.
    // `loginItems` and `filePanels` serve the operations below. Creation loads the settings.
    SettingsManager(UserDefaults& defaults, CredentialStore& keys, GlobalNotificationManager& notices,
                    Scheduler& scheduler, const QString& dataFolder, LoginItems& loginItems, FilePanels& filePanels,
                    QObject* parent = nullptr);

    WallpaperChangeFrequency wallpaperChangeFrequency() const { return m_wallpaperChangeFrequency; }
    WallpaperChangeMode wallpaperChangeMode() const { return m_wallpaperChangeMode; }
    WallpaperSourceSet wallpaperSources() const { return m_wallpaperSources; }
    QUrl downloadPath() const { return m_downloadPath; }
    QUrl localWallpaperPath() const { return m_localWallpaperPath; }
    CacheCleanupFrequency cacheCleanupFrequency() const { return m_cacheCleanupFrequency; }
    EnergySavingMode energySavingMode() const { return m_energySavingMode; }
    VideoFrameRate videoWallpaperFrameRate() const { return m_videoWallpaperFrameRate; }
    double dynamicWallpaperVolume() const { return m_dynamicWallpaperVolume; }
    bool launchAtLogin() const { return m_launchAtLogin; }
    QString pexelsApiKey() const { return m_pexelsApiKey; }
    bool autoCheckUpdate() const { return m_autoCheckUpdate; }
    UpdateCheckFrequency updateCheckFrequency() const { return m_updateCheckFrequency; }
    bool intelligentWallpaperControl() const { return m_intelligentWallpaperControl; }
    bool hideDesktopIcons() const { return m_hideDesktopIcons; }

    void setWallpaperChangeFrequency(WallpaperChangeFrequency value);
    void setWallpaperChangeMode(WallpaperChangeMode value);
    void setWallpaperSources(const WallpaperSourceSet& value);
    void setDownloadPath(const QUrl& value);
    void setLocalWallpaperPath(const QUrl& value);
    void setCacheCleanupFrequency(CacheCleanupFrequency value);
    void setEnergySavingMode(EnergySavingMode value);
    void setVideoWallpaperFrameRate(VideoFrameRate value);
    // Kept within 0 to 100.
    void setDynamicWallpaperVolume(double value);
    void setLaunchAtLogin(bool value);
    void setPexelsApiKey(const QString& value);
    void setAutoCheckUpdate(bool value);
    void setUpdateCheckFrequency(UpdateCheckFrequency value);
    void setIntelligentWallpaperControl(bool value);
    void setHideDesktopIcons(bool value);

    // The two folders as local paths.
    QString downloadFolder() const { return m_downloadPath.toLocalFile(); }
    QString localWallpaperFolder() const { return m_localWallpaperPath.toLocalFile(); }
    // False until the keyring answered the read of the API key started by loadSettings().
    bool isApiKeyLoaded() const { return !m_apiKeyLoading; }
    // True while a save of the API key waits for the keyring.
    bool isApiKeyStorePending() const { return m_storeApiKeyWhenLoaded || m_apiKeyWritesInFlight > 0; }

    // Reads every setting; missing Boolean and volume entries are written back with
    // their defaults. The API key arrives from the keyring later (apiKeyLoadFinished).
    void loadSettings();
    // Writes all settings, applies the login item and emits settingsSaved. When the
    // login item cannot be made or removed, `launchAtLogin` goes back to what the
    // login item is, with a notice.
    void saveSettings();

    // Folder, login-item and cache operations.
    void ensureDirectoriesExist();
    // Makes or removes the login item as `launchAtLogin` says; a failure is logged
    // and returned as its error text, and changes no setting.
    std::optional<QString> updateLaunchAtLogin();
    // The launch-at-login switch: takes the new value and saves (which makes or
    // removes the login item). When the login item cannot be changed, the setting
    // goes back (see saveSettings) and the result is false.
    bool changeLaunchAtLogin(bool enabled);
    // Lets the user choose the folder in an open panel; a new folder is saved and
    // made, and a new local folder is announced (`localWallpaperFolderChosen`) in a
    // later turn. Cancelling, or choosing the folder already set, saves nothing.
    void chooseDownloadPath();
    void chooseLocalWallpaperPath();
    // A size in the interface language's form: "512 bytes", "1.5 kB", "2.0 GB" in
    // English, "1,5 kB" in Spanish; steps of 1024, one decimal from kB on.
    static QString formatByteCount(qint64 bytes);

signals:
    void wallpaperChangeFrequencyChanged();
    void wallpaperChangeModeChanged();
    void wallpaperSourcesChanged();
    void downloadPathChanged();
    void localWallpaperPathChanged();
    void cacheCleanupFrequencyChanged();
    void energySavingModeChanged();
    void videoWallpaperFrameRateChanged();
    void dynamicWallpaperVolumeChanged();
    void launchAtLoginChanged();
    void pexelsApiKeyChanged();
    void autoCheckUpdateChanged();
    void updateCheckFrequencyChanged();
    void intelligentWallpaperControlChanged();
    void hideDesktopIconsChanged();
    // After every save of the settings (the video wallpaper then follows the
    // intelligent control switch).
    void settingsSaved();
    // In a later turn after the user chose a new local wallpaper folder.
    void localWallpaperFolderChosen();
    // The keyring answered the read of the API key (with a key, none, or an error).
    void apiKeyLoadFinished();
    // The keyring answered a save of the API key.
    void apiKeyStoreFinished(bool success);

private:
    bool readBoolean(const QString& key, bool fallback);
    void watchSaves();
    // Takes every setting but the API key from the preferences. While restoring, a
    // missing switch or volume takes its default without writing it; other missing
    // settings keep their value.
    void readStoredValues();
    // The login item could not follow `launchAtLogin`: the setting takes the login
    // item's state, in memory and stored, and an error notice tells the user when
    // that turns the setting around (once per failed change, not at every save).
    void adoptLoginItemState();
    void loadApiKey();
    void storeApiKey();
    void removePlainApiKeyCopy();
    void applyLoadedApiKey(const QString& value);

    UserDefaults& m_defaults;
    CredentialStore& m_keys;
    GlobalNotificationManager& m_notices;
    LoginItems& m_loginItems;
    FilePanels& m_filePanels;
    Scheduler& m_scheduler;
    bool chooseFolder(QUrl (SettingsManager::*current)() const, void (SettingsManager::*assign)(const QUrl&));

    WallpaperChangeFrequency m_wallpaperChangeFrequency = WallpaperChangeFrequency::manual;
    WallpaperChangeMode m_wallpaperChangeMode = WallpaperChangeMode::random;
    WallpaperSourceSet m_wallpaperSources{WallpaperSource::online, WallpaperSource::local};
    QUrl m_downloadPath;
    QUrl m_localWallpaperPath;
    CacheCleanupFrequency m_cacheCleanupFrequency = CacheCleanupFrequency::weekly;
    EnergySavingMode m_energySavingMode = EnergySavingMode::balanced;
    VideoFrameRate m_videoWallpaperFrameRate = VideoFrameRate::full;
    double m_dynamicWallpaperVolume = 0.0;
    bool m_launchAtLogin = true;
    QString m_pexelsApiKey;
    bool m_autoCheckUpdate = true;
    UpdateCheckFrequency m_updateCheckFrequency = UpdateCheckFrequency::weekly;
    bool m_intelligentWallpaperControl = true;
    bool m_hideDesktopIcons = false;

    // The keyring read of the API key is under way; a save waits for it, so that an
    // early save never overwrites the stored key with an empty one.
    bool m_apiKeyLoading = false;
    bool m_restoring = false; // going back to the stored values after a failed save
    bool m_apiKeyEditedWhileLoading = false;
    bool m_storeApiKeyWhenLoaded = false;
    int m_apiKeyWritesInFlight = 0;
    // What the keyring is known to hold.
    std::optional<QString> m_storedApiKey;
    // The key whose failed store was last shown to the user, so one failure is told once.
    std::optional<QString> m_apiKeyFailureShownFor;
};

} // namespace muralis
