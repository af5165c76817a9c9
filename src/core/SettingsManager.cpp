/*
 * Keeps the user's settings in memory, loads them from the preference store and writes them back
 * in one saveSettings() call. Loading runs through readStoredValues, where each stored value is
 * checked by type and content and bad values are logged and skipped. The same routine runs again,
 * with m_restoring set, when the store reports a failed write. The API key takes a separate
 * asynchronous path through the credential store: loadApiKey, applyLoadedApiKey and storeApiKey
 * share the loading, edited and pending flags so that a save or an edit made before the keyring
 * answers is neither lost nor overwritten. Every setter goes through assign, so a signal fires
 * only on a real change.
 */
#include "core/SettingsManager.h"

#include "base/LogCategories.h"
#include "core/FileProblemText.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "platform/CredentialStore.h"
#include "platform/LoginItems.h"
#include "platform/Places.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QPointer>

#include <cmath>

namespace muralis {

// The same key names are used for reading in readStoredValues and for writing in saveSettings, so
// a change here makes existing stored values unreachable.
const QString SettingsManager::WallpaperChangeFrequencyKey = QStringLiteral("WallpaperChangeFrequency");
const QString SettingsManager::WallpaperChangeModeKey = QStringLiteral("WallpaperChangeMode");
const QString SettingsManager::WallpaperSourcesKey = QStringLiteral("WallpaperSources");
const QString SettingsManager::DownloadPathKey = QStringLiteral("DownloadPath");
const QString SettingsManager::LocalWallpaperPathKey = QStringLiteral("LocalWallpaperPath");
const QString SettingsManager::CacheCleanupFrequencyKey = QStringLiteral("CacheCleanupFrequency");
const QString SettingsManager::EnergySavingModeKey = QStringLiteral("EnergySavingMode");
const QString SettingsManager::VideoWallpaperFrameRateKey = QStringLiteral("VideoWallpaperFrameRate");
const QString SettingsManager::DynamicWallpaperVolumeKey = QStringLiteral("DynamicWallpaperVolume");
const QString SettingsManager::LaunchAtLoginKey = QStringLiteral("LaunchAtLogin");
const QString SettingsManager::PexelsApiKeyKey = QStringLiteral("PexelsApiKey");
const QString SettingsManager::ApiKeyInKeyringKey = QStringLiteral("ApiKeyInKeyring");
const QString SettingsManager::AutoCheckUpdateKey = QStringLiteral("AutoCheckUpdate");
const QString SettingsManager::UpdateCheckFrequencyKey = QStringLiteral("UpdateCheckFrequency");
const QString SettingsManager::IntelligentWallpaperControlKey = QStringLiteral("IntelligentWallpaperControl");
const QString SettingsManager::HideDesktopIconsKey = QStringLiteral("HideDesktopIcons");

namespace {
// Default folders under the data folder: with dataFolder "/d" the constructor gives
// "/d/ovelo_wallpapers" and "/d/ovelo_wallpapers/downloads".
const QString kLocalWallpaperFolderName = QStringLiteral("ovelo_wallpapers");
const QString kDownloadFolderName = QStringLiteral("downloads");

// Shared by every setter and by the loading code: the member changes and the member's signal is
// emitted only when the new value differs, so reloading an unchanged store emits nothing.
template<typename T, typename Signal>
void assign(SettingsManager* self, T& member, const T& value, Signal signal)
{
    if (member == value)
        return;
    member = value;
    emit(self->*signal)();
}

// A stored value this program cannot use gives way to the default, with a word in the log.
void logReset(const QString& key, const QString& why)
{
    qCWarning(lcSettings).noquote() << "Reset" << key << "to its default:" << why;
}

// The stored variant's meta type name, used only to make the log lines readable.
QString typeName(const QVariant& stored)
{
    return QString::fromLatin1(stored.metaType().name());
}

// Reads an enum setting stored as its raw text. An absent key, a non-text value or an unknown text
// leaves the member as it is, which at first load is its default.
template<typename E>
void readOption(const UserDefaults& defaults, const QString& key, E& member, SettingsManager* self,
                void (SettingsManager::*signal)())
{
    // Missing is not an error here and is not logged; unlike the switches, option keys are not
    // written back with a default.
    if (!defaults.contains(key))
        return;
    const QVariant stored = defaults.value(key);
    if (stored.typeId() != QMetaType::QString)
        return logReset(key, QStringLiteral("a text was expected, the stored value is ") + typeName(stored));
    if (const auto value = fromRaw<E>(stored.toString()))
        assign(self, member, *value, signal);
    else
        logReset(key, QStringLiteral("\"") + stored.toString() + QStringLiteral("\" is not one of its choices"));
}

// The preference store's own conversion: a number or numeric text converts,
// anything else gives 0 (see isNumeric).
bool isNumeric(const QVariant& stored)
{
    switch (stored.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    case QMetaType::QString: {
        bool ok = false;
        stored.toString().trimmed().toDouble(&ok);
        return ok;
    }
    default:
        return false;
    }
}

// Never fails: any value it cannot read gives 0.0, so "abc" reads as 0.0 and true reads as 1.0.
double toNumber(const QVariant& stored)
{
    switch (stored.typeId()) {
    case QMetaType::Bool:
        return stored.toBool() ? 1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return stored.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double value = stored.toString().trimmed().toDouble(&ok);
        return ok ? value : 0.0;
    }
    default:
        return 0.0;
    }
}

// A real Bool is taken as is; anything else is true only when its number is non-zero, so "1" gives
// true and "abc" gives false.
bool toBoolean(const QVariant& stored)
{
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    return toNumber(stored) != 0.0;
}

// A folder setting: a file URL of an absolute path (or an absolute path). Any other
// text keeps the default, since a folder the file operations cannot name would send
// them to the working folder.
std::optional<QUrl> folderUrl(const QVariant& stored)
{
    // Only text is accepted. A stored URL object or list is refused and leaves the default.
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = stored.toString();
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(u'/'))
        return QUrl::fromLocalFile(QDir::cleanPath(text));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    if (url.isLocalFile() && url.host().isEmpty() && QDir::isAbsolutePath(url.toLocalFile()))
        return url;
    return std::nullopt;
}

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}
} // namespace

SettingsManager::SettingsManager(UserDefaults& defaults, CredentialStore& keys, GlobalNotificationManager& notices,
                                 Scheduler& scheduler, const QString& dataFolder, LoginItems& loginItems,
                                 FilePanels& filePanels, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_keys(keys)
    , m_notices(notices)
    , m_loginItems(loginItems)
    , m_filePanels(filePanels)
    , m_scheduler(scheduler)
{
    // The defaults are set before loadSettings so that an absent or refused stored folder leaves
    // these values. ensureDirectoriesExist runs after loading so that it creates the folders
    // actually in use.
    const QString localFolder = QDir(dataFolder).filePath(kLocalWallpaperFolderName);
    m_localWallpaperPath = QUrl::fromLocalFile(localFolder);
    m_downloadPath = QUrl::fromLocalFile(QDir(localFolder).filePath(kDownloadFolderName));
    loadSettings();
    ensureDirectoriesExist();
}

// MARK: - Properties

void SettingsManager::setWallpaperChangeFrequency(WallpaperChangeFrequency value)
{
    assign(this, m_wallpaperChangeFrequency, value, &SettingsManager::wallpaperChangeFrequencyChanged);
}

void SettingsManager::setWallpaperChangeMode(WallpaperChangeMode value)
{
    assign(this, m_wallpaperChangeMode, value, &SettingsManager::wallpaperChangeModeChanged);
}

void SettingsManager::setWallpaperSources(const WallpaperSourceSet& value)
{
    assign(this, m_wallpaperSources, value, &SettingsManager::wallpaperSourcesChanged);
}

void SettingsManager::setDownloadPath(const QUrl& value)
{
    assign(this, m_downloadPath, value, &SettingsManager::downloadPathChanged);
}

void SettingsManager::setLocalWallpaperPath(const QUrl& value)
{
    assign(this, m_localWallpaperPath, value, &SettingsManager::localWallpaperPathChanged);
}

void SettingsManager::setCacheCleanupFrequency(CacheCleanupFrequency value)
{
    assign(this, m_cacheCleanupFrequency, value, &SettingsManager::cacheCleanupFrequencyChanged);
}

void SettingsManager::setEnergySavingMode(EnergySavingMode value)
{
    assign(this, m_energySavingMode, value, &SettingsManager::energySavingModeChanged);
}

void SettingsManager::setVideoWallpaperFrameRate(VideoFrameRate value)
{
    assign(this, m_videoWallpaperFrameRate, value, &SettingsManager::videoWallpaperFrameRateChanged);
}

void SettingsManager::setDynamicWallpaperVolume(double value)
{
    // NaN is mapped to 0 before clamping, since NaN would pass through std::clamp and never
    // compare equal in assign. For example, 150 becomes 100 and -5 becomes 0.
    const double volume = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, MaximumVolume);
    assign(this, m_dynamicWallpaperVolume, volume, &SettingsManager::dynamicWallpaperVolumeChanged);
}

void SettingsManager::setLaunchAtLogin(bool value)
{
    assign(this, m_launchAtLogin, value, &SettingsManager::launchAtLoginChanged);
}

void SettingsManager::setPexelsApiKey(const QString& value)
{
    // A key typed before the keyring answered is marked, so applyLoadedApiKey will not overwrite
    // it.
    if (m_apiKeyLoading)
        m_apiKeyEditedWhileLoading = true;
    assign(this, m_pexelsApiKey, value, &SettingsManager::pexelsApiKeyChanged);
}

void SettingsManager::setAutoCheckUpdate(bool value)
{
    assign(this, m_autoCheckUpdate, value, &SettingsManager::autoCheckUpdateChanged);
}

void SettingsManager::setUpdateCheckFrequency(UpdateCheckFrequency value)
{
    assign(this, m_updateCheckFrequency, value, &SettingsManager::updateCheckFrequencyChanged);
}

void SettingsManager::setIntelligentWallpaperControl(bool value)
{
    assign(this, m_intelligentWallpaperControl, value, &SettingsManager::intelligentWallpaperControlChanged);
}

void SettingsManager::setHideDesktopIcons(bool value)
{
    assign(this, m_hideDesktopIcons, value, &SettingsManager::hideDesktopIconsChanged);
}

// MARK: - Loading and saving

bool SettingsManager::readBoolean(const QString& key, bool fallback)
{
    // A present but unreadable value is logged and still converted, which turns it into false.
    if (m_defaults.contains(key)) {
        const QVariant stored = m_defaults.value(key);
        if (!isNumeric(stored))
            logReset(key, QStringLiteral("a Boolean was expected, the stored value is ") + typeName(stored));
        return toBoolean(stored);
    }
    // A missing switch is written back with its default, except while restoring after a failed
    // save, when nothing may be written.
    if (!m_restoring)
        m_defaults.setValue(key, fallback);
    return fallback;
}

void SettingsManager::loadSettings()
{
    // The save-failure handler is installed first because reading may already write defaults
    // (readBoolean and the volume).
    watchSaves();
    readStoredValues();
    // An entry that starts a program no longer there starts nothing: the switch says
    // so, and the next save removes the entry, the next flip writes a good one.
    if (m_launchAtLogin && m_loginItems.isBroken()) {
        qCWarning(lcSettings).noquote()
            << "The login item starts a program that no longer exists; launch at login is off";
        setLaunchAtLogin(false);
        m_defaults.setValue(LaunchAtLoginKey, false);
    }
    // Last step, because the keyring answer may arrive later and may trigger storeApiKey, which
    // needs the other settings already in place.
    loadApiKey();
}

void SettingsManager::readStoredValues()
{
    readOption(m_defaults, WallpaperChangeFrequencyKey, m_wallpaperChangeFrequency, this,
               &SettingsManager::wallpaperChangeFrequencyChanged);
    readOption(m_defaults, WallpaperChangeModeKey, m_wallpaperChangeMode, this,
               &SettingsManager::wallpaperChangeModeChanged);

    const QVariant sources = m_defaults.value(WallpaperSourcesKey);
    // A QStringList and a QVariantList are both read through toList, so either stored form works.
    if (sources.typeId() == QMetaType::QStringList || sources.typeId() == QMetaType::QVariantList) {
        const QVariantList elements = sources.toList();
        const bool allTexts = std::all_of(elements.begin(), elements.end(),
                                          [](const QVariant& e) { return e.typeId() == QMetaType::QString; });
        // A list with a non-text element is refused as a whole; within an all-text list only the
        // unknown names are dropped and the known ones are kept. An empty list gives an empty set.
        if (allTexts) {
            WallpaperSourceSet set;
            for (const QVariant& e : elements) {
                if (const auto source = fromRaw<WallpaperSource>(e.toString()))
                    set.insert(*source);
                else
                    logReset(WallpaperSourcesKey,
                             QStringLiteral("\"") + e.toString()
                                 + QStringLiteral("\" is not a source; it was left out"));
            }
            setWallpaperSources(set);
        } else {
            logReset(WallpaperSourcesKey, QStringLiteral("a list of texts was expected"));
        }
    } else if (sources.isValid()) {
        logReset(WallpaperSourcesKey, QStringLiteral("a list was expected, the stored value is ") + typeName(sources));
    }

    // Both folder settings share the same check and logging; only the setter differs.
    for (const auto& [key, setter] : {std::pair{DownloadPathKey, &SettingsManager::setDownloadPath},
                                      std::pair{LocalWallpaperPathKey, &SettingsManager::setLocalWallpaperPath}}) {
        const QVariant stored = m_defaults.value(key);
        if (const auto url = folderUrl(stored))
            (this->*setter)(*url);
        else if (stored.isValid())
            logReset(key, QStringLiteral("not the address of a folder"));
    }

    readOption(m_defaults, CacheCleanupFrequencyKey, m_cacheCleanupFrequency, this,
               &SettingsManager::cacheCleanupFrequencyChanged);
    readOption(m_defaults, EnergySavingModeKey, m_energySavingMode, this, &SettingsManager::energySavingModeChanged);
    readOption(m_defaults, VideoWallpaperFrameRateKey, m_videoWallpaperFrameRate, this,
               &SettingsManager::videoWallpaperFrameRateChanged);

    // The volume goes through its setter, so a stored out-of-range number is clamped on load.
    if (m_defaults.contains(DynamicWallpaperVolumeKey)) {
        const QVariant volume = m_defaults.value(DynamicWallpaperVolumeKey);
        if (!isNumeric(volume))
            logReset(DynamicWallpaperVolumeKey,
                     QStringLiteral("a number was expected, the stored value is ") + typeName(volume));
        setDynamicWallpaperVolume(toNumber(volume));
    } else {
        setDynamicWallpaperVolume(0.0);
        if (!m_restoring)
            m_defaults.setValue(DynamicWallpaperVolumeKey, 0.0);
    }
    setLaunchAtLogin(readBoolean(LaunchAtLoginKey, true));
    setAutoCheckUpdate(readBoolean(AutoCheckUpdateKey, true));
    readOption(m_defaults, UpdateCheckFrequencyKey, m_updateCheckFrequency, this,
               &SettingsManager::updateCheckFrequencyChanged);
    setIntelligentWallpaperControl(readBoolean(IntelligentWallpaperControlKey, true));
    setHideDesktopIcons(readBoolean(HideDesktopIconsKey, false));
}

void SettingsManager::watchSaves()
{
    // The store keeps its old file when a write fails; the person is told why.
    QPointer<SettingsManager> self(this);
    // The QPointer stops the handler from using this object after it is gone, since the store may
    // keep the handler longer.
    m_defaults.setSaveFailedHandler([self](const FileProblem& problem) {
        if (!self)
            return;
        self->m_notices.showError(changeNotSavedText(problem));
        // The store holds the file's values again: every control shows what is on disk.
        self->m_restoring = true;
        self->readStoredValues();
        self->m_restoring = false;
    });
}

void SettingsManager::saveSettings()
{
    m_defaults.setValue(WallpaperChangeFrequencyKey, rawValue(m_wallpaperChangeFrequency));
    m_defaults.setValue(WallpaperChangeModeKey, rawValue(m_wallpaperChangeMode));
    QStringList sources;
    // Sources are written in allCases order, not set order, so the stored list has a stable order.
    for (WallpaperSource source : allCases<WallpaperSource>())
        if (m_wallpaperSources.contains(source))
            sources << rawValue(source);
    m_defaults.setValue(WallpaperSourcesKey, sources);
    // The FullyEncoded form is read back by folderUrl's strict parse as a file URL.
    m_defaults.setValue(DownloadPathKey, m_downloadPath.toString(QUrl::FullyEncoded));
    m_defaults.setValue(LocalWallpaperPathKey, m_localWallpaperPath.toString(QUrl::FullyEncoded));
    m_defaults.setValue(CacheCleanupFrequencyKey, rawValue(m_cacheCleanupFrequency));
    m_defaults.setValue(EnergySavingModeKey, rawValue(m_energySavingMode));
    m_defaults.setValue(VideoWallpaperFrameRateKey, rawValue(m_videoWallpaperFrameRate));
    m_defaults.setValue(DynamicWallpaperVolumeKey, m_dynamicWallpaperVolume);
    m_defaults.setValue(LaunchAtLoginKey, m_launchAtLogin);
    // The API key goes to the keyring, not to the preferences; while the first keyring read is
    // under way the store is put off until it finishes.
    storeApiKey();
    m_defaults.setValue(AutoCheckUpdateKey, m_autoCheckUpdate);
    m_defaults.setValue(UpdateCheckFrequencyKey, rawValue(m_updateCheckFrequency));
    m_defaults.setValue(IntelligentWallpaperControlKey, m_intelligentWallpaperControl);
    m_defaults.setValue(HideDesktopIconsKey, m_hideDesktopIcons);

    qCDebug(lcSettings).noquote() << "Settings saved";
    // updateLaunchAtLogin returns an error text on failure; the setting then takes the login
    // item's real state.
    if (updateLaunchAtLogin())
        adoptLoginItemState();
    emit settingsSaved();
}

// MARK: - The API key

void SettingsManager::loadApiKey()
{
    m_apiKeyLoading = true;
    m_apiKeyEditedWhileLoading = false;
    QPointer<SettingsManager> self(this);
    // Runs once, either when the keyring answers or at once when no key was ever stored there; it
    // clears m_apiKeyLoading before anything else.
    const auto loaded = [self](std::optional<QString> value, std::optional<QString> error) {
        if (!self)
            return;
        SettingsManager& s = *self;
        s.m_apiKeyLoading = false;
        // A clean answer with no value means the keyring is known to be empty. After an error,
        // m_storedApiKey stays unknown, so the next storeApiKey will write.
        if (!error && !value)
            s.m_storedApiKey = QString(); // the keyring holds no key
        // A copy an earlier installation left in the preferences.
        const QString plainCopy = s.m_defaults.string(PexelsApiKeyKey);
        bool moveIntoKeyring = false;
        // When the keyring cannot be read, the plain copy is used but not removed, since it may be
        // the only copy.
        if (error) {
            qCWarning(lcSettings).noquote() << "The keyring could not be read:" << *error;
            if (!isBlank(plainCopy))
                s.applyLoadedApiKey(plainCopy);
        } else if (value) {
            s.m_storedApiKey = *value;
            s.applyLoadedApiKey(*value);
            s.removePlainApiKeyCopy();
        } else if (!isBlank(plainCopy)) {
            s.applyLoadedApiKey(plainCopy);
            moveIntoKeyring = true;
        } else {
            s.removePlainApiKeyCopy();
        }
        emit s.apiKeyLoadFinished();
        // The deferred store runs after apiKeyLoadFinished, so listeners see the loaded key before
        // a write starts.
        if (moveIntoKeyring || s.m_storeApiKeyWhenLoaded) {
            s.m_storeApiKeyWhenLoaded = false;
            s.storeApiKey();
        }
    };
    // Asking a keyring may make the desktop offer to create one: it is asked only
    // once a key has been saved there.
    if (m_defaults.boolean(ApiKeyInKeyringKey))
        m_keys.read(PexelsApiKeyKey, loaded);
    else
        loaded(std::nullopt, std::nullopt);
}

void SettingsManager::applyLoadedApiKey(const QString& value)
{
    // A key typed while the keyring was being asked wins over the stored one.
    if (m_apiKeyEditedWhileLoading)
        return;
    assign(this, m_pexelsApiKey, value, &SettingsManager::pexelsApiKeyChanged);
}

void SettingsManager::storeApiKey()
{
    // A store asked for during loading is recorded and replayed by the load callback.
    if (m_apiKeyLoading) {
        m_storeApiKeyWhenLoaded = true;
        return;
    }
    // A key of only blanks is no key.
    const QString key = isBlank(m_pexelsApiKey) ? QString() : m_pexelsApiKey;
    // Nothing new for the keyring; only the leftover plain copy is cleaned up. An unknown stored
    // value (nullopt) never matches, so a write follows.
    if (m_storedApiKey == key) {
        removePlainApiKeyCopy();
        return;
    }
    QPointer<SettingsManager> self(this);
    // Counted so that isApiKeyStorePending stays true until every callback has returned.
    ++m_apiKeyWritesInFlight;
    const auto stored = [self, key](std::optional<QString> error) {
        if (!self)
            return;
        --self->m_apiKeyWritesInFlight;
        if (!error) {
            self->m_storedApiKey = key;
            self->m_apiKeyFailureShownFor.reset();
            // The flag is true only when a non-empty key is now stored, so a cleared key stops
            // future keyring reads at start-up.
            self->m_defaults.setValue(ApiKeyInKeyringKey, !key.isEmpty());
            self->removePlainApiKeyCopy();
        } else {
            qCWarning(lcSettings).noquote() << "The API key could not be stored in the keyring:" << *error;
            // A failed removal of an empty key is only logged, and a failure for the same key is
            // shown only once until a later store succeeds.
            if (!key.isEmpty() && self->m_apiKeyFailureShownFor != key) {
                self->m_apiKeyFailureShownFor = key;
                self->m_notices.showError(L(QStringLiteral("api_key_keyring_failed")));
            }
        }
        emit self->apiKeyStoreFinished(!error);
    };
    // A cleared key leaves no empty secret behind: the keyring's item goes.
    if (key.isEmpty())
        m_keys.remove(PexelsApiKeyKey, stored);
    else
        m_keys.write(PexelsApiKeyKey, key, stored);
}

void SettingsManager::removePlainApiKeyCopy()
{
    // Checked first so an absent key causes no remove call on the store.
    if (m_defaults.contains(PexelsApiKeyKey))
        m_defaults.remove(PexelsApiKeyKey);
}

} // namespace muralis
