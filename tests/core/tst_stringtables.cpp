/*
 * Checks the bundled JSON string tables, one per supported language, read from the ":/strings"
 * resource, against the English table and against the program's own sources. Small helpers load a
 * table by language code, pull out placeholders, split off the "_one" count forms, and scan the
 * source tree for every key the code looks up. Most checks are data-driven, with one row per code
 * from LocalizationManager::allCases, and compare each table with English: its keys, placeholders,
 * untranslated texts, script and punctuation. Only countsReadInTheLanguage touches the shared
 * LocalizationManager, and it puts that manager's language back before it compares.
 */
#include "support/TestMain.h"

#include "app/MenuItem.h"
#include "catalog/LocalWallpaperFilter.h"
#include "catalog/UpdateError.h"
#include "catalog/WallpaperCategory.h"
#include "catalog/WallpaperOrientation.h"
#include "catalog/WallpaperType.h"
#include "core/LocalizationManager.h"
#include "core/SettingsOptions.h"
#include "platform/fake/FakeUserDefaults.h"
#include "screens/library/DownloadFilter.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace tst_stringtables {

using namespace muralis;

// The 20 bundled interface tables as users see them: the same keys in each, a text
// for every key the program looks up, their placeholders and count forms, and that
// each language really speaks its own language.
namespace {
// The interface's original keys; every table holds them, with the keys added since.
const QStringList kAllKeys{
    QStringLiteral("about"),
    QStringLiteral("about_app"),
    QStringLiteral("about_us"),
    QStringLiteral("add"),
    QStringLiteral("add_screensaver_video"),
    QStringLiteral("alipay"),
    QStringLiteral("api_documentation"),
    QStringLiteral("api_key"),
    QStringLiteral("api_settings"),
    QStringLiteral("app_behavior"),
    QStringLiteral("app_name"),
    QStringLiteral("app_subtitle"),
    QStringLiteral("app_title"),
    QStringLiteral("apply_api_key"),
    QStringLiteral("auto_check_updates"),
    QStringLiteral("auto_check_updates_desc"),
    QStringLiteral("auto_launch"),
    QStringLiteral("cache_cleanup_frequency"),
    QStringLiteral("cache_cleanup_frequency_desc"),
    QStringLiteral("cache_info"),
    QStringLiteral("cache_info_desc"),
    QStringLiteral("cache_management"),
    QStringLiteral("cache_operations"),
    QStringLiteral("cancel"),
    QStringLiteral("cancelled"),
    QStringLiteral("change_wallpaper"),
    QStringLiteral("check_frequency"),
    QStringLiteral("check_update"),
    QStringLiteral("cleanup_frequency"),
    QStringLiteral("clear_cache"),
    QStringLiteral("close"),
    QStringLiteral("close_preview"),
    QStringLiteral("completed"),
    QStringLiteral("connecting"),
    QStringLiteral("contact_info"),
    QStringLiteral("copy"),
    QStringLiteral("copy_email"),
    QStringLiteral("current_path"),
    QStringLiteral("current_version"),
    QStringLiteral("custom_api_key_set"),
    QStringLiteral("custom_resolution"),
    QStringLiteral("daily"),
    QStringLiteral("delete"),
    QStringLiteral("delete_file"),
    QStringLiteral("delete_wallpaper"),
    QStringLiteral("donate"),
    QStringLiteral("donate_description"),
    QStringLiteral("donate_us"),
    QStringLiteral("download"),
    QStringLiteral("download_cancelled"),
    QStringLiteral("download_complete"),
    QStringLiteral("download_complete_setting_wallpaper"),
    QStringLiteral("download_failed"),
    QStringLiteral("download_no_internet"),
    QStringLiteral("download_path"),
    QStringLiteral("download_path_desc"),
    QStringLiteral("download_progress"),
    QStringLiteral("download_resource_not_found"),
    QStringLiteral("download_timeout"),
    QStringLiteral("download_wallpaper"),
    QStringLiteral("downloading"),
    QStringLiteral("downloading_please_wait"),
    QStringLiteral("downloading_video_preview"),
    QStringLiteral("downloading_will_set_as_wallpaper"),
    QStringLiteral("downloads"),
    QStringLiteral("drag_files_here"),
    QStringLiteral("drag_files_here_or_click_to_select"),
    QStringLiteral("dynamic_screensaver"),
    QStringLiteral("dynamic_screensaver_desc"),
    QStringLiteral("dynamic_wallpaper_volume"),
    QStringLiteral("dynamic_wallpaper_volume_desc"),
    QStringLiteral("edit"),
    QStringLiteral("elapsed_time"),
    QStringLiteral("energy_saving"),
    QStringLiteral("energy_saving_mode"),
    QStringLiteral("energy_saving_mode_desc"),
    QStringLiteral("enter_screensaver_name"),
    QStringLiteral("error"),
    QStringLiteral("failed"),
    QStringLiteral("favorite"),
    QStringLiteral("favorited"),
    QStringLiteral("favorites"),
    QStringLiteral("feature_development"),
    QStringLiteral("feature_development_desc"),
    QStringLiteral("file_corrupted_empty"),
    QStringLiteral("file_error"),
    QStringLiteral("file_not_exist"),
    QStringLiteral("file_not_found"),
    QStringLiteral("file_not_readable"),
    QStringLiteral("file_validation_failed"),
    QStringLiteral("filter_abstract"),
    QStringLiteral("filter_all"),
    QStringLiteral("filter_animals"),
    QStringLiteral("filter_cartoon"),
    QStringLiteral("filter_city"),
    QStringLiteral("filter_forest"),
    QStringLiteral("filter_game"),
    QStringLiteral("filter_lifestyle"),
    QStringLiteral("filter_minimal"),
    QStringLiteral("filter_mountain"),
    QStringLiteral("filter_nature"),
    QStringLiteral("filter_ocean"),
    QStringLiteral("filter_pet"),
    QStringLiteral("filter_space"),
    QStringLiteral("filter_star"),
    QStringLiteral("filter_technology"),
    QStringLiteral("first_page"),
    QStringLiteral("general_settings"),
    QStringLiteral("hide_desktop_icons"),
    QStringLiteral("hide_desktop_icons_desc"),
    QStringLiteral("how_to_get_api_key"),
    QStringLiteral("import_wallpaper"),
    QStringLiteral("info"),
    QStringLiteral("install"),
    QStringLiteral("install_as_screensaver"),
    QStringLiteral("install_video_as_screensaver_hint"),
    QStringLiteral("intelligent_wallpaper_control"),
    QStringLiteral("intelligent_wallpaper_control_desc"),
    QStringLiteral("interval_1day"),
    QStringLiteral("interval_1hour"),
    QStringLiteral("interval_2hours"),
    QStringLiteral("interval_30min"),
    QStringLiteral("interval_6hours"),
    QStringLiteral("jump_to"),
    QStringLiteral("jump_to_page"),
    QStringLiteral("language"),
    QStringLiteral("last_check"),
    QStringLiteral("last_page"),
    QStringLiteral("launch_at_login"),
    QStringLiteral("launch_at_login_desc"),
    QStringLiteral("loading"),
    QStringLiteral("loading_please_wait"),
    QStringLiteral("loading_video"),
    QStringLiteral("loading_wallpapers"),
    QStringLiteral("loading_wallpapers_please_wait"),
    QStringLiteral("local_wallpaper_path"),
    QStringLiteral("local_wallpaper_path_desc"),
    QStringLiteral("local_wallpapers"),
    QStringLiteral("manual"),
    QStringLiteral("monthly"),
    QStringLiteral("mute_wallpaper"),
    QStringLiteral("network_unavailable_check_settings"),
    QStringLiteral("never"),
    QStringLiteral("next_page"),
    QStringLiteral("no_available_screens"),
    QStringLiteral("no_downloads"),
    QStringLiteral("no_local_wallpapers"),
    QStringLiteral("no_screensavers_installed"),
    QStringLiteral("ok"),
    QStringLiteral("online_wallpapers"),
    QStringLiteral("open_main_window"),
    QStringLiteral("open_screensaver_settings"),
    QStringLiteral("or_click_to_select"),
    QStringLiteral("orientation_all"),
    QStringLiteral("orientation_landscape"),
    QStringLiteral("orientation_portrait"),
    QStringLiteral("original_size"),
    QStringLiteral("page"),
    QStringLiteral("page_info"),
    QStringLiteral("path_settings"),
    QStringLiteral("pause_wallpaper"),
    QStringLiteral("paused"),
    QStringLiteral("pexels_api_key"),
    QStringLiteral("pexels_api_key_desc"),
    QStringLiteral("pexels_api_key_placeholder"),
    QStringLiteral("preview"),
    QStringLiteral("preview_wallpaper"),
    QStringLiteral("previous_page"),
    QStringLiteral("processing"),
    QStringLiteral("quit_wallpaper"),
    QStringLiteral("random"),
    QStringLiteral("redownload"),
    QStringLiteral("redownload_failed"),
    QStringLiteral("redownload_success"),
    QStringLiteral("redownloading_wallpaper"),
    QStringLiteral("remaining_time"),
    QStringLiteral("remove"),
    QStringLiteral("resume_wallpaper"),
    QStringLiteral("save"),
    QStringLiteral("screensaver_install_failed"),
    QStringLiteral("screensaver_install_success"),
    QStringLiteral("screensaver_installed"),
    QStringLiteral("screensaver_name"),
    QStringLiteral("screensaver_uninstall_failed"),
    QStringLiteral("screensaver_uninstall_success"),
    QStringLiteral("search"),
    QStringLiteral("search_settings"),
    QStringLiteral("search_wallpapers"),
    QStringLiteral("select"),
    QStringLiteral("select_directory"),
    QStringLiteral("select_display"),
    QStringLiteral("select_language"),
    QStringLiteral("select_video_for_screensaver"),
    QStringLiteral("select_wallpaper_directory"),
    QStringLiteral("select_wallpaper_directory_button"),
    QStringLiteral("sequential"),
    QStringLiteral("server_maintenance"),
    QStringLiteral("server_maintenance_desc"),
    QStringLiteral("set_as_background"),
    QStringLiteral("set_as_wallpaper"),
    QStringLiteral("setting_wallpaper_please_wait"),
    QStringLiteral("settings"),
    QStringLiteral("sidebar_about_subtitle"),
    QStringLiteral("sidebar_donate"),
    QStringLiteral("sidebar_donate_subtitle"),
    QStringLiteral("sidebar_downloads"),
    QStringLiteral("sidebar_downloads_subtitle"),
    QStringLiteral("sidebar_favorites_subtitle"),
    QStringLiteral("sidebar_local"),
    QStringLiteral("sidebar_local_subtitle"),
    QStringLiteral("sidebar_settings"),
    QStringLiteral("sidebar_settings_subtitle"),
    QStringLiteral("sidebar_wallpapers"),
    QStringLiteral("sidebar_wallpapers_subtitle"),
    QStringLiteral("sponsor_us"),
    QStringLiteral("step1_register"),
    QStringLiteral("step2_apply"),
    QStringLiteral("step3_paste"),
    QStringLiteral("success"),
    QStringLiteral("support_encouragement"),
    QStringLiteral("support_methods"),
    QStringLiteral("switch_frequency"),
    QStringLiteral("switch_method"),
    QStringLiteral("team_support"),
    QStringLiteral("team_support_desc"),
    QStringLiteral("temp_file_url_empty"),
    QStringLiteral("terms_free_resources"),
    QStringLiteral("terms_free_software"),
    QStringLiteral("terms_no_resale"),
    QStringLiteral("terms_of_use"),
    QStringLiteral("terms_open_source"),
    QStringLiteral("terms_privacy"),
    QStringLiteral("terms_voluntary_donation"),
    QStringLiteral("thank_supporters"),
    QStringLiteral("thank_you_for_using"),
    QStringLiteral("tip_use_grid_button_to_set_wallpaper"),
    QStringLiteral("total_items_count"),
    QStringLiteral("total_tasks"),
    QStringLiteral("type_all"),
    QStringLiteral("type_photo"),
    QStringLiteral("type_video"),
    QStringLiteral("uninstall"),
    QStringLiteral("unmute_wallpaper"),
    QStringLiteral("unsupported_file_format"),
    QStringLiteral("update_check"),
    QStringLiteral("update_settings"),
    QStringLiteral("updating"),
    QStringLiteral("upload_file"),
    QStringLiteral("using_default_api_key"),
    QStringLiteral("video_cache_failed"),
    QStringLiteral("video_download_failed"),
    QStringLiteral("video_file"),
    QStringLiteral("video_framerate"),
    QStringLiteral("video_framerate_desc"),
    QStringLiteral("video_playback_error"),
    QStringLiteral("video_resolution"),
    QStringLiteral("visit_website"),
    QStringLiteral("volume"),
    QStringLiteral("wallpaper_change_frequency"),
    QStringLiteral("wallpaper_change_frequency_desc"),
    QStringLiteral("wallpaper_change_mode"),
    QStringLiteral("wallpaper_change_mode_desc"),
    QStringLiteral("wallpaper_change_source"),
    QStringLiteral("wallpaper_change_source_desc"),
    QStringLiteral("wallpaper_deleted"),
    QStringLiteral("wallpaper_downloading_and_setting"),
    QStringLiteral("wallpaper_resources"),
    QStringLiteral("wallpaper_resources_desc"),
    QStringLiteral("wallpaper_set_success"),
    QStringLiteral("wallpaper_settings"),
    QStringLiteral("wallpaper_source"),
    QStringLiteral("wallpapers"),
    QStringLiteral("warning"),
    QStringLiteral("wechat_pay"),
    QStringLiteral("weekly"),
    QStringLiteral("why_support"),
};
// The texts that say how many things there are; only they may have a one-form
// ("<key>_one"), in the languages whose words change after "1".
const QStringList kCountTexts{QStringLiteral("total_items_count"), QStringLiteral("total_tasks"),
                              QStringLiteral("page_info")};
// Added to a count text's key to name its one-form, so "total_tasks" becomes "total_tasks_one".
// isOneForm and baseOf both depend on this exact suffix, so any key ending in "_one" is treated as
// a one-form.
const QString kOneFormSuffix = QStringLiteral("_one");

// Texts any language may keep as in English: payment brands and "OK".
// "{size}/s" and "{count} B": the symbols of the second and the byte are shared by many languages.
// "{label}: {value}" and "{title} V{version}" hold no word, only the way a language joins its parts.
const QStringList kSameEverywhere{
    QStringLiteral("alipay"),           QStringLiteral("wechat_pay"),      QStringLiteral("ok"),
    QStringLiteral("data_rate"),        QStringLiteral("data_size_bytes"), QStringLiteral("labelled_value"),
    QStringLiteral("app_title_version")};
// Names and words of the machine that stay in English inside any language's sentence.
const QStringList kEnglishInsideAllowed{QStringLiteral("Muralis"), QStringLiteral("Pexels"),
                                        QStringLiteral("layer shell"), QStringLiteral("WAYLAND_DISPLAY")};
// Words a language shares with English by nature ("Video" in German, "Volume" in French).
const QHash<QString, QStringList> kSameInLanguage{
    {QStringLiteral("de"),
     {QStringLiteral("downloads"), QStringLiteral("sidebar_downloads"), QStringLiteral("type_video"),
      QStringLiteral("update_check"), QStringLiteral("version_number"), QStringLiteral("video")}},
    {QStringLiteral("es"), {QStringLiteral("error"), QStringLiteral("manual")}},
    {QStringLiteral("fr"),
     {QStringLiteral("image"), QStringLiteral("orientation_portrait"), QStringLiteral("page"),
      QStringLiteral("page_button_name"), QStringLiteral("type_photo"), QStringLiteral("version_number"),
      QStringLiteral("volume")}},
    {QStringLiteral("id"),
     {QStringLiteral("manual"), QStringLiteral("type_video"), QStringLiteral("untitled_wallpaper"),
      QStringLiteral("video"), QStringLiteral("volume")}},
    {QStringLiteral("it"), {QStringLiteral("type_video"), QStringLiteral("video"), QStringLiteral("volume")}},
    {QStringLiteral("nl"),
     {QStringLiteral("half_framerate"), QStringLiteral("type_video"), QStringLiteral("update_check"),
      QStringLiteral("video"), QStringLiteral("volume")}},
    {QStringLiteral("pl"), {QStringLiteral("filter_ocean")}},
    {QStringLiteral("pt"),
     {QStringLiteral("downloads"), QStringLiteral("sidebar_downloads"), QStringLiteral("manual"),
      QStringLiteral("volume")}},
    {QStringLiteral("sv"),
     {QStringLiteral("full_framerate"), QStringLiteral("info"), QStringLiteral("type_video"),
      QStringLiteral("version_number"), QStringLiteral("video")}},
    {QStringLiteral("tr"), {QStringLiteral("filter_minimal"), QStringLiteral("type_video"), QStringLiteral("video")}},
    {QStringLiteral("vi"), {QStringLiteral("type_video"), QStringLiteral("video")}},
};
// Languages written in their own script: each of their texts holds at least one
// letter of it (or is one of kSameEverywhere).
const QHash<QString, QList<QChar::Script>> kOwnScripts{
    {QStringLiteral("ar"), {QChar::Script_Arabic}},
    {QStringLiteral("hi"), {QChar::Script_Devanagari}},
    {QStringLiteral("ja"), {QChar::Script_Han, QChar::Script_Hiragana, QChar::Script_Katakana}},
    {QStringLiteral("ko"), {QChar::Script_Hangul}},
    {QStringLiteral("ru"), {QChar::Script_Cyrillic}},
    {QStringLiteral("th"), {QChar::Script_Thai}},
    {QStringLiteral("zh-Hans"), {QChar::Script_Han}},
    {QStringLiteral("zh-Hant"), {QChar::Script_Han}},
};

// A placeholder some formatting call would fill: printf style ("%d", "%.1f", "%@",
// "%1$s"), Qt's "%1", or a named or numbered brace ("{0}", "{count}").
const QRegularExpression kPlaceholder(QStringLiteral(
    "%(\\d+\\$)?[-+#0]*\\d*(\\.\\d+)?(hh|h|ll|l|L|q|j|z|t)?[diouxXeEfFgGaAcsSp@]|%\\d|\\{[A-Za-z0-9_]*\\}"));
// Keys are lowercase snake_case: "filter_ocean" and "interval_2hours" match, while "filterOcean",
// "_ok", "a__b" and "ok_" do not.
const QRegularExpression kKeyPattern(QStringLiteral("^[a-z0-9]+(_[a-z0-9]+)*$"));

// Matches are collected in the order they appear and then sorted, so a translation may reorder its
// placeholders. Duplicates stay, so "{n} of {n}" and "{n}" still differ. For example, "Page {page}
// of {total}" and "{total}: {page}" both give ["{page}", "{total}"].
QStringList placeholdersIn(const QString& text)
{
    QStringList found;
    for (auto it = kPlaceholder.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

bool isOneForm(const QString& key)
{
    return key.endsWith(kOneFormSuffix);
}

// Precondition: isOneForm(oneForm). For example, "total_items_count_one" loses its last four
// characters and becomes "total_items_count".
QString baseOf(const QString& oneForm)
{
    return oneForm.chopped(kOneFormSuffix.size());
}

// A table's keys without its one-forms: what every table holds alike.
QStringList sharedKeys(const QJsonObject& values)
{
    // The list is sorted, so two tables compare equal here exactly when their sets of non-one-form
    // keys match, whatever order the keys come in.
    QStringList keys;
    for (const QString& key : values.keys())
        if (!isOneForm(key))
            keys << key;
    keys.sort();
    return keys;
}

// Returns the raw value of each SupportedLanguage in allCases order. These codes also name the
// resource files, so "en" is read from ":/strings/en.json".
QStringList languageCodes()
{
    QStringList codes;
    for (SupportedLanguage l : LocalizationManager::allCases())
        codes << LocalizationManager::rawValue(l);
    return codes;
}

// Returns an empty object when the resource cannot be opened or its bytes are not a JSON object,
// since fromJson then gives a null document. That is why the checks verify non-emptiness before
// comparing; only everyTableHoldsTheSameKeys reports the parse error itself.
QJsonObject table(const QString& code)
{
    QFile file(QStringLiteral(":/strings/%1.json").arg(code));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The source files of the program.
QStringList sourceFiles()
{
    QStringList files;
    // MURALIS_SOURCE_DIR is pasted as a string literal in front of "/src", so it must expand to a
    // quoted path. Every .cpp and .h file below that directory is collected, and the sort makes
    // each run scan the files in the same order.
    QDirIterator it(QStringLiteral(MURALIS_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// The text from `open` (just after an opening parenthesis) to its closing one.
QString argumentsFrom(const QString& text, qsizetype open)
{
    // Depth starts at 1 for the "(" already passed. For example, with text `L("a", f(x))` and open
    // just after "L(", the inner "(" raises depth to 2 and its ")" lowers it to 1. The last ")"
    // reaches 0, and the result is `"a", f(x)`.
    int depth = 1;
    bool quoted = false;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A '"' that does not follow a backslash opens or closes a string literal, so parentheses
        // inside a literal such as "a(b" leave the depth alone.
        if (c == u'"' && (i == 0 || text.at(i - 1) != u'\\'))
            quoted = !quoted;
        else if (!quoted && c == u'(')
            ++depth;
        else if (!quoted && c == u')' && --depth == 0)
            return text.mid(open, i - open);
    }
    // The text ended before the matching ")": the call yields no arguments and therefore no keys.
    return {};
}

// Every string-table key written in the code as a literal: the arguments of the
// lookups (L, localizedString, the engine's text) and of the status menu's items,
// and the key constants ("constexpr auto ...Key = ..."), with the file they are in.
QMap<QString, QString> literalKeysInTheCode()
{
    // The lookbehind rejects L, text and addMenuAction when they follow a word character, "." or
    // ">". So "myL(", "obj.text(" and "p->text(" are skipped and only bare calls count.
    // localizedString only needs a word boundary, so a member call to it is also found. Its name
    // sits in group 2, which leaves captured(1) empty for it.
    static const QRegularExpression lookup(
        QStringLiteral("(?<![\\w.>])(L|text|addMenuAction)\\(|\\b(localizedString)\\("));
    // Any snake_case string literal inside the arguments counts, including the literals of calls
    // nested in them.
    static const QRegularExpression keyLiteral(QStringLiteral("\"([a-z0-9]+(?:_[a-z0-9]+)*)\""));
    // For example, `constexpr auto kTitleKey = "about_us"` yields "about_us"; any name ending in
    // "key" or "Key" qualifies.
    static const QRegularExpression keyConstant(
        QStringLiteral("constexpr auto \\w*[kK]ey\\s*=\\s*\"([a-z0-9]+(?:_[a-z0-9]+)*)\""));
    // Maps each key to the name of the file it appears in. insert replaces an earlier value, so
    // the file shown is the last one scanned that holds the key. QMap iterates in key order, so
    // the missing list comes out alphabetical.
    QMap<QString, QString> keys;
    for (const QString& path : sourceFiles()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        const QString name = QFileInfo(path).fileName();
        for (auto calls = lookup.globalMatch(text); calls.hasNext();) {
            const auto call = calls.next();
            // capturedEnd is the position just after the call's "(", which is where argumentsFrom
            // must start.
            const QString arguments = argumentsFrom(text, call.capturedEnd());
            for (auto literals = keyLiteral.globalMatch(arguments); literals.hasNext();) {
                const QString key = literals.next().captured(1);
                // A menu item's object name is camelCase; its title key is snake_case.
                if (call.captured(1) == u"addMenuAction" && !key.contains(u'_'))
                    continue;
                keys.insert(key, name);
            }
        }
        // Key constants are searched over the whole file, not only inside the lookup calls.
        for (auto constants = keyConstant.globalMatch(text); constants.hasNext();)
            keys.insert(constants.next().captured(1), name);
    }
    return keys;
}

// The keys the code builds from its enumerations (pages, filters, setting choices, update errors).
QStringList keysOfTheEnumerations()
{
    // Collects the key each case of these enumerations maps to. For WallpaperChangeMode,
    // EnergySavingMode and DownloadFilters, the raw value itself serves as the key.
    QStringList keys;
    for (MenuItem item : MenuItems::allCases())
        keys << MenuItems::titleKey(item) << MenuItems::subtitleKey(item);
    for (const WallpaperCategory& category : WallpaperCategory::allCases())
        keys << category.labelKey();
    for (const WallpaperOrientation& orientation : WallpaperOrientation::allCases())
        keys << orientation.labelKey();
    for (const WallpaperType& type : WallpaperType::allCases())
        keys << type.labelKey();
    for (auto value : allCases<WallpaperChangeFrequency>())
        keys << displayNameKey(value);
    for (auto value : allCases<CacheCleanupFrequency>())
        keys << displayNameKey(value);
    for (auto value : allCases<VideoFrameRate>())
        keys << displayNameKey(value);
    for (auto value : allCases<UpdateCheckFrequency>())
        keys << displayNameKey(value);
    for (auto value : allCases<WallpaperChangeMode>())
        keys << rawValue(value);
    for (auto value : allCases<EnergySavingMode>())
        keys << rawValue(value);
    // Only these four UpdateError cases are checked for a text.
    for (UpdateError error :
         {UpdateError::invalidURL, UpdateError::networkError, UpdateError::parseError, UpdateError::timeout})
        keys << updateErrorTextKey(error);
    for (DownloadFilter filter : DownloadFilters::allCases())
        keys << DownloadFilters::rawValue(filter);
    for (LocalWallpaperFilter filter : LocalWallpaperFilters::allCases())
        keys << LocalWallpaperFilters::titleKey(filter);
    return keys;
}

// Rows are named by their code, so a failure reads, for example, "de". withEnglish is false for
// checks that compare a table with English, where the "en" row would compare the table with
// itself.
void addLanguageRows(bool withEnglish)
{
    QTest::addColumn<QString>("code");
    for (const QString& code : languageCodes())
        if (withEnglish || code != u"en")
            QTest::newRow(qPrintable(code)) << code;
}
} // namespace

// Each check is a private slot run by QtTest. A slot with a matching _data slot runs once per row,
// mostly once per language code.
class TestStringTables : public QObject {
    Q_OBJECT
private slots:
    void exactlyTheTwentyTablesAreBundled();
    void everyTableHoldsTheSameKeys_data() { addLanguageRows(true); }
    void everyTableHoldsTheSameKeys();
    void placeholdersAreTheEnglishOnes_data() { addLanguageRows(true); }
    void placeholdersAreTheEnglishOnes();
    void countsReadInTheLanguage_data();
    void countsReadInTheLanguage();
    void nothingIsLeftInEnglish_data() { addLanguageRows(false); }
    void nothingIsLeftInEnglish();
    void productNameRowsNameMuralis_data() { addLanguageRows(true); }
    void productNameRowsNameMuralis();
    void englishKeepsItsQuotedTexts_data();
    void englishKeepsItsQuotedTexts();
    void everyKeyTheCodeLooksUpHasATextInEveryTable();
    void noEnglishTextInsideATranslation_data() { addLanguageRows(false); }
    void noEnglishTextInsideATranslation();
    void punctuationFollowsTheLanguage_data();
    void punctuationFollowsTheLanguage();
    void translationsWriteTheEllipsis_data() { addLanguageRows(false); }
    void translationsWriteTheEllipsis();
};

void TestStringTables::exactlyTheTwentyTablesAreBundled()
{
    // The resource file names are compared as sorted lists against one "<code>.json" per entry in
    // allCases. A stray extra file fails the check, as does a missing one.
    QStringList bundled = QDir(QStringLiteral(":/strings")).entryList(QDir::Files);
    QStringList expected;
    for (const QString& code : languageCodes())
        expected << code + QStringLiteral(".json");
    bundled.sort();
    expected.sort();
    QCOMPARE(bundled, expected);
}

void TestStringTables::everyTableHoldsTheSameKeys()
{
    QFETCH(QString, code);
    QFile file(QStringLiteral(":/strings/%1.json").arg(code));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The raw bytes are kept because duplicate keys can only be counted in the source text; the
    // parsed object has already merged them.
    const QByteArray raw = file.readAll();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(raw, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QVERIFY(doc.isObject());
    const QJsonObject values = doc.object();

    // A key written twice would silently lose one of its texts.
    const QRegularExpression keyInSource(QStringLiteral("\"(?:[^\"\\\\]|\\\\.)*\"\\s*:"));
    // The pattern counts every quoted string followed by a colon, which in a flat JSON object
    // means every key as written. QJsonObject keeps one entry per name, so "ok" written twice
    // counts 2 here against a size of 1.
    qsizetype keysInSource = 0;
    for (auto it = keyInSource.globalMatch(QString::fromUtf8(raw)); it.hasNext(); it.next())
        ++keysInSource;
    QCOMPARE(keysInSource, qsizetype(values.size()));

    // Every table holds what English holds, apart from the count texts' one-forms,
    // which only the languages that need them have.
    QCOMPARE(sharedKeys(values), sharedKeys(table(QStringLiteral("en"))));
    // This also catches English itself losing one of the original keys, which the comparison with
    // the "en" table alone would let pass.
    for (const QString& key : kAllKeys)
        QVERIFY2(values.contains(key), qPrintable(key));
    // A one-form is accepted only for the three count texts: "page_info_one" passes, "about_one"
    // fails.
    for (const QString& key : values.keys())
        if (isOneForm(key))
            QVERIFY2(kCountTexts.contains(baseOf(key)),
                     qPrintable(key + QStringLiteral(" is no count text's one-form")));

    // Every text is what the manager answers in that language, never a fallback.
    FakeUserDefaults defaults;
    // A local manager over FakeUserDefaults rather than the shared one, so this check leaves the
    // shared language as it was.
    LocalizationManager manager(defaults, {});
    // The code comes from languageCodes, so fromCode is expected to find it; the result is
    // dereferenced without a check.
    const SupportedLanguage language = *LocalizationManager::fromCode(code);
    for (auto it = values.begin(); it != values.end(); ++it) {
        // Each key must be snake_case, and each value must be a string; a number or a nested
        // object fails.
        QVERIFY2(kKeyPattern.match(it.key()).hasMatch(), qPrintable(it.key()));
        QVERIFY2(it.value().isString(), qPrintable(it.key()));
        const QString text = it.value().toString();
        // Blank texts fail, and so do texts with leading or trailing whitespace, such as " Save"
        // or "Save\n".
        QVERIFY2(!text.trimmed().isEmpty() && text == text.trimmed(), qPrintable(it.key()));
        // The manager must answer exactly the table's text for this language, so no key falls back
        // to another language's text.
        QCOMPARE(manager.localizedString(it.key(), language), text);
    }
}

// Where a text has placeholders the code fills them, so every language keeps
// exactly the English ones; a one-form keeps those of its key.
void TestStringTables::placeholdersAreTheEnglishOnes()
{
    QFETCH(QString, code);
    const QJsonObject english = table(QStringLiteral("en"));
    const QJsonObject values = table(code);
    QVERIFY(!values.isEmpty());
    QStringList wrong;
    for (auto it = values.begin(); it != values.end(); ++it) {
        // A one-form is checked against its base key's English text. For example,
        // "total_tasks_one" is compared with "%d tasks total" and must hold exactly ["%d"].
        const QString key = isOneForm(it.key()) ? baseOf(it.key()) : it.key();
        // A key missing from English gives an empty string, so such a text must hold no
        // placeholders at all.
        const QStringList expected = placeholdersIn(english.value(key).toString());
        const QStringList found = placeholdersIn(it.value().toString());
        // Every mismatch is collected before failing, so one run lists all wrong texts of the
        // language.
        if (found != expected)
            wrong << it.key() + QStringLiteral(" = ") + it.value().toString();
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(code + QStringLiteral(": ") + wrong.join(QStringLiteral("; "))));
    // The two count formats of the original interface hold one "%d" each, nothing else.
    for (const QString& key : {QStringLiteral("total_items_count"), QStringLiteral("total_tasks")})
        QCOMPARE(placeholdersIn(english.value(key).toString()), QStringList{QStringLiteral("%d")});
}

// "1 item", "2 items": the count texts as the views fill them, through L().
void TestStringTables::countsReadInTheLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("expected");
    QTest::newRow("English, one") << "en" << qint64(1) << "Total 1 item";
    QTest::newRow("English, two") << "en" << qint64(2) << "Total 2 items";
    // English uses the plural for zero: "items", not "item".
    QTest::newRow("English, none") << "en" << qint64(0) << "Total 0 items";
    QTest::newRow("German, one") << "de" << qint64(1) << "Insgesamt 1 Element";
    QTest::newRow("German, two") << "de" << qint64(2) << "Insgesamt 2 Elemente";
    QTest::newRow("Japanese has one form") << "ja" << qint64(1) << "合計 1 件";
    // With the number after a colon, the noun needs no form that agrees with 21.
    QTest::newRow("Russian says it without agreeing") << "ru" << qint64(21) << "Всего элементов: 21";
    // The language's plural rules, not "count is 1": French counts none as one.
    QTest::newRow("French, none") << "fr" << qint64(0) << QStringLiteral("0 élément au total");
    QTest::newRow("French, two") << "fr" << qint64(2) << QStringLiteral("2 éléments au total");
    QTest::newRow("German, none") << "de" << qint64(0) << "Insgesamt 0 Elemente";
    // Brazilian Portuguese counts none as one too, yet "0 item" is no way to say it.
    QTest::newRow("Portuguese, none") << "pt" << qint64(0) << QStringLiteral("Total de itens: 0");
    QTest::newRow("Portuguese, one") << "pt" << qint64(1) << QStringLiteral("Total de itens: 1");
}

void TestStringTables::countsReadInTheLanguage()
{
    QFETCH(QString, code);
    QFETCH(qint64, count);
    QFETCH(QString, expected);
    // This is the process-wide manager that L() reads, so its language must be set and then
    // restored around the call.
    LocalizationManager& shared = LocalizationManager::shared();
    const SupportedLanguage before = shared.currentLanguage();
    shared.setLanguage(*LocalizationManager::fromCode(code));
    // The expected texts show both that the count fills the "%d" and which form is picked. French
    // 0 and Portuguese 0 take the one-form, while German 0 takes the plural.
    const QString text = L(QStringLiteral("total_items_count"), count);
    // The language is restored before QCOMPARE, because a failing QCOMPARE returns from the slot
    // at once. Otherwise the later checks would run in this row's language.
    shared.setLanguage(before);
    QCOMPARE(text, expected);
}

void TestStringTables::nothingIsLeftInEnglish()
{
    QFETCH(QString, code);
    const QJsonObject english = table(QStringLiteral("en"));
    const QJsonObject values = table(code);
    // Both tables must have loaded; otherwise every comparison below would pass on empty objects.
    QVERIFY(!english.isEmpty() && !values.isEmpty());
    // These keys may legitimately match English in this language: the global exceptions plus the
    // language's own shared words.
    const QStringList mayStay = kSameEverywhere + kSameInLanguage.value(code);
    // The list is empty for languages not in kOwnScripts, and for them the script check is
    // skipped.
    const QList<QChar::Script> scripts = kOwnScripts.value(code);

    QStringList leftInEnglish;
    QStringList notInOwnScript;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (mayStay.contains(it.key()))
            continue;
        const QString text = it.value().toString();
        // A text identical to English counts as untranslated unless its key is in mayStay.
        if (text == english.value(it.key()).toString())
            leftInEnglish << it.key() + QStringLiteral(" = ") + text;
        // Only letters are tested, so digits and punctuation never satisfy the script check. For
        // example, a Russian text "Pexels 4K" has no Cyrillic letter and is reported. For
        // Japanese, one Han, Hiragana or Katakana letter is enough.
        if (!scripts.isEmpty() && std::none_of(text.begin(), text.end(), [&](QChar c) {
                return c.isLetter() && scripts.contains(c.script());
            }))
            notInOwnScript << it.key() + QStringLiteral(" = ") + text;
    }
    QVERIFY2(leftInEnglish.isEmpty(), qPrintable(leftInEnglish.join(QStringLiteral("; "))));
    QVERIFY2(notInOwnScript.isEmpty(), qPrintable(notInOwnScript.join(QStringLiteral("; "))));

    // Each allowance is still needed: a text once allowed and since translated leaves the list.
    for (const QString& key : kSameInLanguage.value(code))
        QVERIFY2(values.value(key) == english.value(key), qPrintable(key + QStringLiteral(" is translated now")));
}

void TestStringTables::productNameRowsNameMuralis()
{
    QFETCH(QString, code);
    const QJsonObject values = table(code);
    const QString name = QStringLiteral("Muralis");
    // The product name must appear in all three rows, in every language including English.
    for (const char* key : {"app_name", "app_title", "app_subtitle"})
        QVERIFY2(values.value(QLatin1String(key)).toString().contains(name), key);
    // The window title and the application name must be the very same text.
    QCOMPARE(values.value(QStringLiteral("app_title")), values.value(QStringLiteral("app_name")));
    // The Traditional Chinese "about" row speaks of the application in general.
    const bool aboutNamesProduct = values.value(QStringLiteral("about_app")).toString().contains(name);
    // This holds both ways: every table except zh-Hant must name the product in "about_app", and
    // zh-Hant must not.
    QCOMPARE(aboutNamesProduct, code != u"zh-Hant");
}

void TestStringTables::englishKeepsItsQuotedTexts_data()
{
    // One row per pinned English text, named by its key.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    const std::pair<const char*, const char*> quoted[] = {
        {"app_name", "Muralis Dynamic Wallpaper"},
        {"app_title", "Muralis Dynamic Wallpaper"},
        {"app_subtitle", "Muralis, classical elegance, light up your screen!"},
        {"about_app", "About Muralis Dynamic Wallpaper"},
        {"total_items_count", "Total %d items"},
        {"total_tasks", "%d tasks total"},
        {"daily", "Daily"},
        {"weekly", "Weekly"},
        {"monthly", "Monthly"},
        {"never", "Never"},
        {"manual", "Manual"},
        {"interval_30min", "Every 30 Minutes"},
        {"interval_1hour", "Every Hour"},
        {"interval_2hours", "Every 2 Hours"},
        {"interval_6hours", "Every 6 Hours"},
        {"interval_1day", "Every Day"},
        {"select", "Select"},
        {"select_language", "Select Language"},
        {"elapsed_time", "Elapsed"},
        {"remaining_time", "Remaining"},
        {"download_cancelled", "Download cancelled"},
        {"download_complete_setting_wallpaper", "Download complete and setting wallpaper"},
        {"download_failed", "Download failed"},
        {"download_no_internet", "Network connection failed"},
        {"download_resource_not_found", "Resource not found or has been deleted"},
        {"download_timeout", "Download timeout"},
        {"downloading_video_preview", "Downloading Video Preview"},
        {"downloading_will_set_as_wallpaper", "Will set as wallpaper after download"},
        {"file_corrupted_empty", "File Corrupted or Empty"},
        {"file_not_exist", "File Does Not Exist"},
        {"file_not_readable", "File Not Readable"},
        {"loading_video", "Loading video"},
        {"loading_wallpapers_please_wait", "Loading wallpapers, please wait..."},
        {"network_unavailable_check_settings", "Network connection unavailable, please check network settings"},
        {"no_available_screens", "No Available Screens"},
        {"setting_wallpaper_please_wait", "Setting wallpaper, please wait..."},
        {"temp_file_url_empty", "Temporary file URL is empty"},
        {"unsupported_file_format", "Unsupported File Format"},
        {"video_cache_failed", "Video cache failed"},
        {"video_download_failed", "Video download failed"},
        {"wallpaper_set_success", "Wallpaper set successfully"},
        {"filter_all", "All"},
        {"filter_abstract", "Abstract Art"},
        {"filter_cartoon", "Cartoon"},
        {"filter_city", "City Architecture"},
        {"filter_forest", "Forest"},
        {"filter_game", "Game"},
        {"filter_lifestyle", "Lifestyle"},
        {"filter_minimal", "Minimal"},
        {"filter_mountain", "Mountain"},
        {"filter_nature", "Nature Landscape"},
        {"filter_ocean", "Ocean"},
        {"filter_pet", "Pet"},
        {"filter_space", "Space"},
        {"filter_star", "Star"},
        {"filter_animals", "Animals"},
        {"filter_technology", "Technology"},
    };
    for (const auto& [key, text] : quoted)
        QTest::newRow(key) << QString::fromLatin1(key) << QString::fromLatin1(text);
}

void TestStringTables::englishKeepsItsQuotedTexts()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    // Only the English text is pinned here, exactly as listed in the data. A change to these
    // English texts must be made in both places; translations are not pinned.
    QCOMPARE(table(QStringLiteral("en")).value(key).toString(), text);
}

// A key missing from the tables would show the key itself to the user: every key
// the code looks up has a text in every table (in English, and so, by the checks
// above, in all twenty).
void TestStringTables::everyKeyTheCodeLooksUpHasATextInEveryTable()
{
    const QJsonObject english = table(QStringLiteral("en"));
    QVERIFY(!english.isEmpty());
    // Keys written as literals in the sources, each with the file where it was last seen.
    QMap<QString, QString> lookedUp = literalKeysInTheCode();
    // The scan sees each way of looking a key up.
    for (const char* known : {"cannot_get_online_wallpapers", "cancelled", "open_main_window", "never_checked",
                              "video_download_failed", "all_displays"})
        QVERIFY2(lookedUp.contains(QLatin1String(known)), known);
    // Enumeration keys replace any file name with "an enumeration" in the report.
    for (const QString& key : keysOfTheEnumerations())
        lookedUp.insert(key, QStringLiteral("an enumeration"));

    QStringList missing;
    // Only English is checked. The other tables follow because everyTableHoldsTheSameKeys requires
    // them to hold every English key.
    for (auto it = lookedUp.cbegin(); it != lookedUp.cend(); ++it) {
        if (!english.contains(it.key()))
            missing << it.key() + QStringLiteral(" (") + it.value() + QStringLiteral(")");
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no text for: ") + missing.join(u", ")));
}

// A translation never carries a piece of English: no text of another key's English
// ("Wallpaper set successfully", "Download failed") inside its own sentence.
void TestStringTables::noEnglishTextInsideATranslation()
{
    QFETCH(QString, code);
    const QJsonObject english = table(QStringLiteral("en"));
    const QJsonObject values = table(code);
    const QStringList mayStay = kSameEverywhere + kSameInLanguage.value(code);
    QStringList phrases; // English texts of two words or more, without placeholders
    for (auto it = english.begin(); it != english.end(); ++it) {
        const QString text = it.value().toString();
        // An English text becomes a phrase to search for when it has a space, at least 8
        // characters and no placeholders. "Download failed" qualifies; "Select" has no space and
        // "Total %d items" has a placeholder, so both are left out.
        if (!mayStay.contains(it.key()) && text.contains(u' ') && text.size() >= 8 && placeholdersIn(text).isEmpty()
            && !kEnglishInsideAllowed.contains(text))
            phrases << text;
    }
    QStringList found;
    for (auto it = values.begin(); it != values.end(); ++it) {
        QString text = it.value().toString();
        // The allowed names are removed from the translation before searching, so an English
        // product or system name inside it never takes part in a match.
        for (const QString& allowed : kEnglishInsideAllowed)
            text.remove(allowed);
        for (const QString& phrase : phrases)
            if (text.contains(phrase, Qt::CaseInsensitive))
                found << it.key() + QStringLiteral(" holds \"") + phrase + u'"';
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
}

void TestStringTables::punctuationFollowsTheLanguage_data()
{
    QTest::addColumn<QString>("code");
    // Only these four languages have punctuation rules in this check.
    for (const char* code : {"fr", "ja", "zh-Hans", "zh-Hant"})
        QTest::newRow(code) << QString::fromLatin1(code);
}

// French puts a no-break space before ":", "?", "!" and "»" and after "«", and writes
// its apostrophe "’"; Chinese and Japanese write full-width colons and marks after their
// own script. A list of keywords (";" between words) is no sentence.
void TestStringTables::punctuationFollowsTheLanguage()
{
    QFETCH(QString, code);
    const QJsonObject values = table(code);
    QVERIFY(!values.isEmpty());
    // Accepts the no-break space U+00A0 and the narrow no-break space U+202F.
    const auto noBreak = [](QChar c) { return c == QChar(0x00A0) || c == QChar(0x202F); };
    // Han, Hiragana and Katakana count as ideographic here; Hangul is not included.
    const auto ideographic = [](QChar c) {
        return c.script() == QChar::Script_Han || c.script() == QChar::Script_Hiragana
            || c.script() == QChar::Script_Katakana;
    };
    QStringList wrong;
    for (auto it = values.begin(); it != values.end(); ++it) {
        // Skips the keywords entry, whose ";" separators between words are not sentence
        // punctuation.
        if (it.key() == u"desktop_entry_keywords")
            continue;
        const QString text = it.value().toString();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // Outside the text, before and after are null QChars. So a French ":" at index 0
            // counts as lacking its space, and a "«" at the very end as lacking one after it.
            const QChar before = i > 0 ? text.at(i - 1) : QChar();
            const QChar after = i + 1 < text.size() ? text.at(i + 1) : QChar();
            bool bad = false;
            if (code == u"fr") {
                // In French, any ASCII apostrophe fails. ":", "?", "!" and "»" need a no-break
                // space just before them, so "Paramètres :" written with a plain space fails.
                bad = c == u'\'' || (QStringView(u":?!»").contains(c) && !noBreak(before))
                    || (c == u'«' && !noBreak(after));
            } else {
                // For the Chinese and Japanese tables, an ASCII ":?!,;" touching an ideographic
                // character on either side fails. A full-width colon is not in this list, so it
                // passes. An ASCII colon between Latin letters also passes.
                bad = QStringView(u":?!,;").contains(c) && (ideographic(before) || ideographic(after));
            }
            if (bad) {
                // The report shows the key, the index and up to 16 characters around the mark. The
                // break keeps it to the first bad mark of each text.
                wrong << it.key() + QStringLiteral(" at ") + QString::number(i) + QStringLiteral(": ")
                        + text.mid(i - 8, 16);
                break;
            }
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(" | "))));
}

// Every translation writes the one-character ellipsis "…", never three full stops.
void TestStringTables::translationsWriteTheEllipsis()
{
    // English has no row here: it keeps "...", as englishKeepsItsQuotedTexts pins in "Setting
    // wallpaper, please wait...".
    QFETCH(QString, code);
    const QJsonObject values = table(code);
    QVERIFY(!values.isEmpty());
    QStringList wrong;
    for (auto it = values.begin(); it != values.end(); ++it)
        if (it.value().toString().contains(QStringLiteral("...")))
            wrong << it.key();
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
}

MURALIS_TEST_MAIN(TestStringTables)

} // namespace tst_stringtables

#include "tst_stringtables.moc"
