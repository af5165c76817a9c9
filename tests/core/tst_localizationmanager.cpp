#include "support/TestMain.h"

#include "core/LocalizationManager.h"
#include "core/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "platform/fake/FakeUserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtConcurrent>

using namespace muralis;

namespace {
// Every key of the full tables (English and both Chinese); the other 17 lack the two
// menu-bar keys.
const QStringList kAllKeys{
    "about", "about_app", "about_us", "add", "add_screensaver_video", "alipay", "api_documentation",
    "api_key", "api_settings", "app_behavior", "app_name", "app_subtitle", "app_title", "apply_api_key",
    "auto_check_updates", "auto_check_updates_desc", "auto_launch", "cache_cleanup_frequency",
    "cache_cleanup_frequency_desc", "cache_clear_refused", "cache_info", "cache_info_desc", "cache_management", "cache_operations",
    "cancel", "cancelled", "change_wallpaper", "check_frequency", "check_update", "cleanup_frequency",
    "clear_cache", "close", "close_preview", "completed", "connecting", "contact_info", "copy", "copy_email",
    "current_path", "current_version", "custom_api_key_set", "custom_resolution", "daily", "delete",
    "delete_file", "delete_wallpaper", "desktop_icons_unsupported", "dock_icon_display", "dock_icon_display_desc", "donate",
    "donate_description", "donate_us", "download", "download_cancelled", "download_complete",
    "download_complete_setting_wallpaper", "download_failed", "download_no_internet", "download_path",
    "download_path_desc", "download_progress", "download_resource_not_found", "download_timeout",
    "download_wallpaper", "downloading", "downloading_please_wait", "downloading_video_preview",
    "downloading_will_set_as_wallpaper", "downloads", "drag_files_here", "drag_files_here_or_click_to_select",
    "dynamic_screensaver", "dynamic_screensaver_desc", "dynamic_wallpaper_volume",
    "dynamic_wallpaper_volume_desc", "edit", "elapsed_time", "energy_saving", "energy_saving_mode",
    "energy_saving_mode_desc", "enter_screensaver_name", "error", "failed", "favorite", "favorited",
    "favorites", "feature_development", "feature_development_desc", "file_corrupted_empty", "file_error",
    "file_not_exist", "file_not_found", "file_not_readable", "file_validation_failed", "filter_abstract",
    "filter_all", "filter_animals", "filter_cartoon", "filter_city", "filter_forest", "filter_game",
    "filter_lifestyle", "filter_minimal", "filter_mountain", "filter_nature", "filter_ocean", "filter_pet",
    "filter_space", "filter_star", "filter_technology", "first_page", "general_settings",
    "hide_desktop_icons", "hide_desktop_icons_desc", "how_to_get_api_key", "icloud_download_failed",
    "icloud_download_pending", "import_wallpaper", "improved_menubar_sync", "improved_menubar_sync_desc",
    "info", "install", "install_as_screensaver", "install_video_as_screensaver_hint",
    "intelligent_wallpaper_control", "intelligent_wallpaper_control_desc", "interval_1day", "interval_1hour",
    "interval_2hours", "interval_30min", "interval_6hours", "jump_to", "jump_to_page", "language",
    "last_check", "last_page", "launch_at_login", "launch_at_login_desc", "loading", "loading_please_wait",
    "loading_video", "loading_wallpapers", "loading_wallpapers_please_wait", "local_wallpaper_path",
    "local_wallpaper_path_desc", "local_wallpapers", "manual", "monthly", "mute_wallpaper",
    "network_unavailable_check_settings", "never", "next_page", "no_available_screens", "no_downloads",
    "no_local_wallpapers", "no_screensavers_installed", "ok", "online_wallpapers", "open_main_window",
    "open_screensaver_settings", "or_click_to_select", "orientation_all", "orientation_landscape",
    "orientation_portrait", "original_size", "page", "page_info", "path_settings", "pause_wallpaper",
    "paused", "pexels_api_key", "pexels_api_key_desc", "pexels_api_key_placeholder", "preview",
    "preview_wallpaper", "previous_page", "processing", "quit_wallpaper", "random", "redownload",
    "redownload_failed", "redownload_success", "redownloading_wallpaper", "remaining_time", "remove",
    "resume_wallpaper", "save", "screensaver_install_failed", "screensaver_install_success",
    "screensaver_installed", "screensaver_name", "screensaver_uninstall_failed",
    "screensaver_uninstall_success", "search", "search_settings", "search_wallpapers", "select",
    "select_directory", "select_display", "select_language", "select_video_for_screensaver",
    "select_wallpaper_directory", "select_wallpaper_directory_button", "sequential", "server_maintenance",
    "server_maintenance_desc", "set_as_background", "set_as_wallpaper", "setting_wallpaper_please_wait",
    "settings", "show_dock_icon", "sidebar_about_subtitle", "sidebar_donate", "sidebar_donate_subtitle",
    "sidebar_downloads", "sidebar_downloads_subtitle", "sidebar_favorites_subtitle", "sidebar_local",
    "sidebar_local_subtitle", "sidebar_settings", "sidebar_settings_subtitle", "sidebar_wallpapers",
    "sidebar_wallpapers_subtitle", "sponsor_us", "step1_register", "step2_apply", "step3_paste", "success",
    "support_encouragement", "support_methods", "switch_frequency", "switch_method", "team_support",
    "team_support_desc", "temp_file_url_empty", "terms_free_resources", "terms_free_software",
    "terms_no_resale", "terms_of_use", "terms_open_source", "terms_privacy", "terms_voluntary_donation",
    "thank_supporters", "thank_you_for_using", "tip_use_grid_button_to_set_wallpaper", "total_items_count",
    "total_tasks", "type_all", "type_photo", "type_video", "uninstall", "unmute_wallpaper",
    "unsupported_file_format", "update_check", "update_settings", "updating", "upload_file",
    "using_default_api_key", "video_cache_failed", "video_download_failed", "video_file", "video_framerate",
    "video_framerate_desc", "video_playback_error", "video_resolution", "visit_website", "volume",
    "wallpaper_change_frequency", "wallpaper_change_frequency_desc", "wallpaper_change_mode",
    "wallpaper_change_mode_desc", "wallpaper_change_source", "wallpaper_change_source_desc",
    "wallpaper_deleted", "wallpaper_downloading_and_setting", "wallpaper_resources",
    "wallpaper_resources_desc", "wallpaper_set_success", "wallpaper_settings", "wallpaper_source",
    "wallpapers", "warning", "wechat_pay", "weekly", "why_support",
};
const QStringList kMenuBarKeys{QStringLiteral("improved_menubar_sync"), QStringLiteral("improved_menubar_sync_desc")};

void writeTable(const QString& folder, const QString& code, const QJsonObject& values)
{
    QFile file(QDir(folder).filePath(code + QStringLiteral(".json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(values).toJson());
}

// A placeholder a formatting call would fill: printf style ("%d", "%.1f", "%@") or Qt's "%1".
const QRegularExpression kPlaceholder(
    QStringLiteral("%(\\d+\\$)?[-+#0]*\\d*(\\.\\d+)?(hh|h|ll|l|L|q|j|z|t)?[diouxXeEfFgGaAcsSp@]|%\\d"));

qsizetype countMatches(const QRegularExpression& pattern, const QString& text)
{
    qsizetype n = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext(); it.next())
        ++n;
    return n;
}
} // namespace

class TestLocalizationManager : public QObject {
    Q_OBJECT
private slots:
    void languagesKeepTheirOrderAndCodes();
    void detectionFollowsPreferredLanguages_data();
    void detectionFollowsPreferredLanguages();
    void storedChoiceWinsOnlyWhenItIsACode_data();
    void storedChoiceWinsOnlyWhenItIsACode();
    void setLanguageAlwaysStoresAndAnnounces();
    void lookupFallsBackToEnglishThenChinese();
    void lookupsFromManyThreadsAgree();
    void bundledTablesHoldTheExactKeys_data();
    void bundledTablesHoldTheExactKeys();
    void bundledTablesFallBackAsUsersSeeThem();
};

void TestLocalizationManager::languagesKeepTheirOrderAndCodes()
{
    const QList<SupportedLanguage>& all = LocalizationManager::allCases();
    QCOMPARE(all.size(), 20);
    QStringList codes;
    for (SupportedLanguage l : all) {
        codes << LocalizationManager::rawValue(l);
        QCOMPARE(LocalizationManager::fromCode(LocalizationManager::rawValue(l)), std::optional(l));
    }
    QCOMPARE(codes, (QStringList{"zh-Hans", "en", "es", "hi", "ar", "pt", "ru", "ja", "de", "fr",
                                 "ko", "zh-Hant", "it", "tr", "vi", "pl", "nl", "th", "id", "sv"}));
    QCOMPARE(LocalizationManager::displayName(SupportedLanguage::simplifiedChinese), QStringLiteral("简体中文"));
    QCOMPARE(LocalizationManager::displayName(SupportedLanguage::hindi), QStringLiteral("हिन्दी"));
    QCOMPARE(LocalizationManager::displayName(SupportedLanguage::indonesian), QStringLiteral("Bahasa Indonesia"));
    QVERIFY(!LocalizationManager::fromCode(QStringLiteral("zh-hans")));
    QVERIFY(!LocalizationManager::fromCode(QStringLiteral("EN")));
    QVERIFY(!LocalizationManager::fromCode(QString()));
}

void TestLocalizationManager::detectionFollowsPreferredLanguages_data()
{
    QTest::addColumn<QStringList>("preferred");
    QTest::addColumn<SupportedLanguage>("expected");
    QTest::newRow("British English") << QStringList{"en-GB"} << SupportedLanguage::english;
    QTest::newRow("Hant script") << QStringList{"zh-Hant-TW"} << SupportedLanguage::traditionalChinese;
    QTest::newRow("Taiwan") << QStringList{"zh-TW"} << SupportedLanguage::traditionalChinese;
    QTest::newRow("Hong Kong") << QStringList{"zh-HK"} << SupportedLanguage::traditionalChinese;
    QTest::newRow("Hans script") << QStringList{"zh-Hans-CN"} << SupportedLanguage::simplifiedChinese;
    QTest::newRow("Singapore") << QStringList{"zh-SG"} << SupportedLanguage::simplifiedChinese;
    QTest::newRow("first usable wins") << QStringList{"pt-BR", "de"} << SupportedLanguage::portuguese;
    QTest::newRow("unknown skipped") << QStringList{"nb-NO", "de-CH"} << SupportedLanguage::german;
    QTest::newRow("nothing usable") << QStringList{"nb-NO"} << SupportedLanguage::english;
    QTest::newRow("empty list") << QStringList{} << SupportedLanguage::english;
    QTest::newRow("Chinese decides before a later exact code") << QStringList{"zh", "fr"} << SupportedLanguage::simplifiedChinese;
    QTest::newRow("exact code") << QStringList{"zh-Hant"} << SupportedLanguage::traditionalChinese;
    QTest::newRow("case matters") << QStringList{"FR-fr", "sv-SE"} << SupportedLanguage::swedish;
}

void TestLocalizationManager::detectionFollowsPreferredLanguages()
{
    QFETCH(QStringList, preferred);
    QTEST(LocalizationManager::detectSystemLanguage(preferred), "expected");
}

void TestLocalizationManager::storedChoiceWinsOnlyWhenItIsACode_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<SupportedLanguage>("expected");
    QTest::newRow("code") << QVariant(QStringLiteral("fr")) << SupportedLanguage::french;
    QTest::newRow("code in capitals") << QVariant(QStringLiteral("FR")) << SupportedLanguage::japanese;
    QTest::newRow("no code") << QVariant(QStringLiteral("Français")) << SupportedLanguage::japanese;
    QTest::newRow("not a text") << QVariant(qint64(3)) << SupportedLanguage::japanese;
    QTest::newRow("absent") << QVariant() << SupportedLanguage::japanese;
}

void TestLocalizationManager::storedChoiceWinsOnlyWhenItIsACode()
{
    QFETCH(QVariant, stored);
    FakeUserDefaults defaults;
    if (stored.isValid())
        defaults.setValue(LocalizationManager::kAppLanguageKey, stored);
    NotificationCenter center;
    LocalizationManager manager(defaults, center, {QStringLiteral("ja-JP")});
    QTEST(manager.currentLanguage(), "expected");
    // Detection stores nothing; an unusable stored text stays as it was.
    QCOMPARE(defaults.value(LocalizationManager::kAppLanguageKey), stored);
}

void TestLocalizationManager::setLanguageAlwaysStoresAndAnnounces()
{
    FakeUserDefaults defaults;
    NotificationCenter center;
    LocalizationManager manager(defaults, center, {QStringLiteral("de-DE")});
    QList<Notification> posted;
    center.addObserver(NotificationNames::languageChanged, nullptr, [&](const Notification& n) {
        posted << n;
        // Already switched and stored when announced.
        QCOMPARE(LocalizationManager::rawValue(manager.currentLanguage()), n.object.toString());
        QCOMPARE(defaults.value(LocalizationManager::kAppLanguageKey).toString(), n.object.toString());
    });
    QSignalSpy changed(&manager, &LocalizationManager::currentLanguageChanged);
    manager.setLanguage(SupportedLanguage::german); // the current language again
    QCOMPARE(changed.count(), 1);
    QCOMPARE(posted.size(), 1);
    QCOMPARE(posted[0].object.toString(), QStringLiteral("de"));
    QCOMPARE(defaults.value(LocalizationManager::kAppLanguageKey), QVariant(QStringLiteral("de")));

    manager.setLanguage(SupportedLanguage::traditionalChinese);
    QCOMPARE(manager.currentLanguage(), SupportedLanguage::traditionalChinese);
    QCOMPARE(defaults.value(LocalizationManager::kAppLanguageKey), QVariant(QStringLiteral("zh-Hant")));
    QCOMPARE(changed.count(), 2);
}

void TestLocalizationManager::lookupFallsBackToEnglishThenChinese()
{
    QTemporaryDir folder;
    writeTable(folder.path(), QStringLiteral("en"), {{"shared", "en shared"}, {"english_only", "en only"}});
    writeTable(folder.path(), QStringLiteral("zh-Hans"),
               {{"shared", "zh shared"}, {"english_only", "zh english_only"}, {"chinese_only", "zh only"}});
    writeTable(folder.path(), QStringLiteral("de"), {{"shared", "de shared"}, {"not_text", 5}});
    // no "fr" table at all

    FakeUserDefaults defaults;
    NotificationCenter center;
    LocalizationManager manager(defaults, center, {QStringLiteral("de")}, folder.path());
    struct Case {
        SupportedLanguage language;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {SupportedLanguage::german, "shared", "de shared"},
        {SupportedLanguage::german, "english_only", "en only"},
        {SupportedLanguage::german, "chinese_only", "zh only"},
        {SupportedLanguage::german, "not_text", "not_text"},
        {SupportedLanguage::german, "nowhere", "nowhere"},
        {SupportedLanguage::english, "chinese_only", "zh only"},
        {SupportedLanguage::simplifiedChinese, "english_only", "zh english_only"},
        {SupportedLanguage::french, "shared", "en shared"},
        {SupportedLanguage::french, "chinese_only", "zh only"},
    };
    for (const Case& c : cases) {
        manager.setLanguage(c.language);
        QCOMPARE(manager.localizedString(QString::fromLatin1(c.key)), QString::fromLatin1(c.expected));
    }
}

void TestLocalizationManager::lookupsFromManyThreadsAgree()
{
    FakeUserDefaults defaults;
    NotificationCenter center;
    LocalizationManager manager(defaults, center, {QStringLiteral("en")});
    QStringList keys;
    for (int i = 0; i < 400; ++i)
        keys << kAllKeys.at(i % kAllKeys.size());
    // Every table is built on first need by whichever thread gets there first.
    const QStringList texts = QtConcurrent::blockingMapped<QStringList>(
        keys, [&manager](const QString& key) { return manager.localizedString(key); });
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(texts.at(i), manager.localizedString(keys.at(i)));
    QCOMPARE(manager.localizedString(QStringLiteral("app_name")), QStringLiteral("Muralis Dynamic Wallpaper"));
}

void TestLocalizationManager::bundledTablesHoldTheExactKeys_data()
{
    QTest::addColumn<QString>("code");
    for (SupportedLanguage l : LocalizationManager::allCases())
        QTest::newRow(qPrintable(LocalizationManager::rawValue(l))) << LocalizationManager::rawValue(l);
}

void TestLocalizationManager::bundledTablesHoldTheExactKeys()
{
    QFETCH(QString, code);
    QFile file(QStringLiteral(":/strings/%1.json").arg(code));
    if (!file.exists())
        QSKIP("This language's table is not bundled yet");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(raw, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QVERIFY(doc.isObject());
    const QJsonObject table = doc.object();

    // A key written twice would silently lose one of its values.
    const QRegularExpression keyPattern(QStringLiteral("\"(?:[^\"\\\\]|\\\\.)*\"\\s*:"));
    QCOMPARE(countMatches(keyPattern, QString::fromUtf8(raw)), qsizetype(table.size()));

    QStringList expected = kAllKeys;
    const bool full = code == u"en" || code == u"zh-Hans" || code == u"zh-Hant";
    if (!full)
        for (const QString& key : kMenuBarKeys)
            expected.removeOne(key);
    QStringList actual = table.keys();
    actual.sort();
    QCOMPARE(actual, expected);
    QCOMPARE(actual.size(), full ? 285 : 283);

    for (auto it = table.begin(); it != table.end(); ++it) {
        QVERIFY2(it.value().isString(), qPrintable(it.key()));
        const QString value = it.value().toString();
        QVERIFY2(!value.trimmed().isEmpty(), qPrintable(it.key()));
        const bool counted = it.key() == u"total_items_count" || it.key() == u"total_tasks";
        const qsizetype placeholders = countMatches(kPlaceholder, value);
        if (counted) {
            QVERIFY2(value.count(QStringLiteral("%d")) == 1 && placeholders == 1, qPrintable(it.key() + ": " + value));
        } else {
            QVERIFY2(placeholders == 0, qPrintable(it.key() + ": " + value));
        }
    }
}

void TestLocalizationManager::bundledTablesFallBackAsUsersSeeThem()
{
    if (!QFile::exists(QStringLiteral(":/strings/de.json")))
        QSKIP("The German table is not bundled yet");
    FakeUserDefaults defaults;
    NotificationCenter center;
    LocalizationManager manager(defaults, center, {QStringLiteral("de")});
    QCOMPARE(manager.currentLanguage(), SupportedLanguage::german);
    QCOMPARE(manager.localizedString(QStringLiteral("improved_menubar_sync")), QStringLiteral("Improved Menu Bar Sync"));
    QVERIFY(manager.localizedString(QStringLiteral("settings")) != QStringLiteral("settings"));
    for (SupportedLanguage l : LocalizationManager::allCases()) {
        manager.setLanguage(l);
        QCOMPARE(manager.localizedString(QStringLiteral("done")), QStringLiteral("done"));
    }
    manager.setLanguage(SupportedLanguage::english);
    QCOMPARE(manager.localizedString(QStringLiteral("total_tasks")).replace(QStringLiteral("%d"), QString::number(3)),
             QStringLiteral("3 tasks total"));
}

MURALIS_TEST_MAIN(TestLocalizationManager)
#include "tst_localizationmanager.moc"
