/*
 * Checks the localisation manager: the supported languages and their codes, and the choice of
 * language from the stored setting or the system's preferred list. It also checks string lookup
 * with its fallback chain and one-forms, and dates, numbers, percentages and sizes in each
 * language's digits. Most tests build their own manager over FakeUserDefaults, with JSON tables
 * written to a temporary folder where needed. Others use the bundled tables, the process-wide
 * shared instance, or a manager published as the shared instance, which the free helpers L,
 * labelledValue and isolatedValue then read. The right-to-left tests compare the visual order
 * given by shownLeftToRight.
 */
#include "support/TestMain.h"

#include "core/LocalizationManager.h"
#include "platform/fake/FakeUserDefaults.h"
#include "support/RightToLeftText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtConcurrent>

namespace tst_localizationmanager {

using namespace muralis;
using namespace muralis::test;

namespace {
// Writes one language's table as <code>.json in folder, the name under which the manager finds it.
// The QFile closes as it leaves scope, so the table is complete on disk before a manager reads it.
// On a failed open, QVERIFY returns from this helper only, and the calling test goes on with the
// failure recorded.
void writeTable(const QString& folder, const QString& code, const QJsonObject& values)
{
    QFile file(QDir(folder).filePath(code + QStringLiteral(".json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(values).toJson());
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
    void bundledTablesFallBackAsUsersSeeThem();
    void countsTakeAOneFormOnlyFromTheirOwnTable();
    void datesFollowTheLanguage_data();
    void datesFollowTheLanguage();
    void datesUseTheInterfaceDigitsInEveryLanguage();
    void datesAloneFollowTheLanguage_data();
    void datesAloneFollowTheLanguage();
    void countsAndPercentagesInTheLanguagesForm_data();
    void countsAndPercentagesInTheLanguagesForm();
    void valuesKeepTheirOrderInRightToLeftTexts_data();
    void valuesKeepTheirOrderInRightToLeftTexts();
    void valuesStayAsTheyAreInLeftToRightTexts();
    void textsReadInTheInterfaceDirection_data();
    void textsReadInTheInterfaceDirection();
};

void TestLocalizationManager::languagesKeepTheirOrderAndCodes()
{
    const QList<SupportedLanguage>& all = LocalizationManager::allCases();
    // Twenty languages in the fixed order below, each code mapping back to its own language
    // through fromCode.
    QCOMPARE(all.size(), 20);
    QStringList codes;
    for (SupportedLanguage l : all) {
        codes << LocalizationManager::rawValue(l);
        QCOMPARE(LocalizationManager::fromCode(LocalizationManager::rawValue(l)), std::optional(l));
    }
    QCOMPARE(
        codes,
        (QStringList{QStringLiteral("zh-Hans"), QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("hi"),
                     QStringLiteral("ar"),      QStringLiteral("pt"), QStringLiteral("ru"), QStringLiteral("ja"),
                     QStringLiteral("de"),      QStringLiteral("fr"), QStringLiteral("ko"), QStringLiteral("zh-Hant"),
                     QStringLiteral("it"),      QStringLiteral("tr"), QStringLiteral("vi"), QStringLiteral("pl"),
                     QStringLiteral("nl"),      QStringLiteral("th"), QStringLiteral("id"), QStringLiteral("sv")}));
    // These display names are written in the language itself.
    QCOMPARE(LocalizationManager::displayName(SupportedLanguage::simplifiedChinese), QStringLiteral("简体中文"));
    QCOMPARE(LocalizationManager::displayName(SupportedLanguage::hindi), QStringLiteral("हिन्दी"));
    QCOMPARE(LocalizationManager::displayName(SupportedLanguage::indonesian), QStringLiteral("Bahasa Indonesia"));
    // fromCode accepts only the exact code: a change of case or the empty string gives no
    // language.
    QVERIFY(!LocalizationManager::fromCode(QStringLiteral("zh-hans")));
    QVERIFY(!LocalizationManager::fromCode(QStringLiteral("EN")));
    QVERIFY(!LocalizationManager::fromCode(QString()));
}

void TestLocalizationManager::detectionFollowsPreferredLanguages_data()
{
    QTest::addColumn<QStringList>("preferred");
    QTest::addColumn<SupportedLanguage>("expected");
    // Entries of the preferred list are tried in order, and a regional tag gives its base language
    // when that is supported, as en-GB gives English.
    QTest::newRow("British English") << QStringList{QStringLiteral("en-GB")} << SupportedLanguage::english;
    // Chinese is split by script or region: Hant, TW and HK give Traditional; Hans, CN, SG and
    // plain zh give Simplified.
    QTest::newRow("Hant script") << QStringList{QStringLiteral("zh-Hant-TW")} << SupportedLanguage::traditionalChinese;
    QTest::newRow("Taiwan") << QStringList{QStringLiteral("zh-TW")} << SupportedLanguage::traditionalChinese;
    QTest::newRow("Hong Kong") << QStringList{QStringLiteral("zh-HK")} << SupportedLanguage::traditionalChinese;
    QTest::newRow("Hans script") << QStringList{QStringLiteral("zh-Hans-CN")} << SupportedLanguage::simplifiedChinese;
    QTest::newRow("Singapore") << QStringList{QStringLiteral("zh-SG")} << SupportedLanguage::simplifiedChinese;
    QTest::newRow("first usable wins") << QStringList{QStringLiteral("pt-BR"), QStringLiteral("de")}
                                       << SupportedLanguage::portuguese;
    QTest::newRow("unknown skipped") << QStringList{QStringLiteral("nb-NO"), QStringLiteral("de-CH")}
                                     << SupportedLanguage::german;
    // With no usable entry, or no entry at all, detection settles on English.
    QTest::newRow("nothing usable") << QStringList{QStringLiteral("nb-NO")} << SupportedLanguage::english;
    QTest::newRow("empty list") << QStringList{} << SupportedLanguage::english;
    // A plain zh is settled at once as Simplified, so the fr after it is never reached.
    QTest::newRow("Chinese decides before a later exact code")
        << QStringList{QStringLiteral("zh"), QStringLiteral("fr")} << SupportedLanguage::simplifiedChinese;
    QTest::newRow("exact code") << QStringList{QStringLiteral("zh-Hant")} << SupportedLanguage::traditionalChinese;
    // Matching is case-sensitive: FR-fr is skipped like an unknown tag, so sv-SE decides.
    QTest::newRow("case matters") << QStringList{QStringLiteral("FR-fr"), QStringLiteral("sv-SE")}
                                  << SupportedLanguage::swedish;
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
    // The preferred list is ja-JP, so each row that does not hold an exact lower-case code falls
    // back to Japanese by detection.
    QTest::newRow("code") << QVariant(QStringLiteral("fr")) << SupportedLanguage::french;
    QTest::newRow("code in capitals") << QVariant(QStringLiteral("FR")) << SupportedLanguage::japanese;
    QTest::newRow("no code") << QVariant(QStringLiteral("Français")) << SupportedLanguage::japanese;
    // A stored value that is not text, here an integer, is ignored like an unknown code.
    QTest::newRow("not a text") << QVariant(qint64(3)) << SupportedLanguage::japanese;
    QTest::newRow("absent") << QVariant() << SupportedLanguage::japanese;
}

void TestLocalizationManager::storedChoiceWinsOnlyWhenItIsACode()
{
    QFETCH(QVariant, stored);
    FakeUserDefaults defaults;
    if (stored.isValid())
        defaults.setValue(LocalizationManager::AppLanguageKey, stored);
    LocalizationManager manager(defaults, {QStringLiteral("ja-JP")});
    QTEST(manager.currentLanguage(), "expected");
    // Detection stores nothing; an unusable stored text stays as it was.
    QCOMPARE(defaults.value(LocalizationManager::AppLanguageKey), stored);
}

void TestLocalizationManager::setLanguageAlwaysStoresAndAnnounces()
{
    FakeUserDefaults defaults;
    LocalizationManager manager(defaults, {QStringLiteral("de-DE")});
    QStringList announced;
    // Runs during setLanguage's announcement, so it sees the new language and the stored code as
    // they are at that moment.
    QObject::connect(&manager, &LocalizationManager::currentLanguageChanged, [&] {
        // Already switched and stored when announced.
        const QString code = LocalizationManager::rawValue(manager.currentLanguage());
        QCOMPARE(defaults.value(LocalizationManager::AppLanguageKey).toString(), code);
        announced << code;
    });
    // Setting the language already in use still stores its code and emits currentLanguageChanged.
    manager.setLanguage(SupportedLanguage::german); // the current language again
    QCOMPARE(announced, QStringList{QStringLiteral("de")});
    QCOMPARE(defaults.value(LocalizationManager::AppLanguageKey), QVariant(QStringLiteral("de")));

    manager.setLanguage(SupportedLanguage::traditionalChinese);
    QCOMPARE(manager.currentLanguage(), SupportedLanguage::traditionalChinese);
    QCOMPARE(defaults.value(LocalizationManager::AppLanguageKey), QVariant(QStringLiteral("zh-Hant")));
    QCOMPARE(announced, (QStringList{QStringLiteral("de"), QStringLiteral("zh-Hant")}));
}

void TestLocalizationManager::lookupFallsBackToEnglishThenChinese()
{
    QTemporaryDir folder;
    writeTable(folder.path(), QStringLiteral("en"),
               {{QStringLiteral("shared"), QStringLiteral("en shared")},
                {QStringLiteral("english_only"), QStringLiteral("en only")}});
    writeTable(folder.path(), QStringLiteral("zh-Hans"),
               {{QStringLiteral("shared"), QStringLiteral("zh shared")},
                {QStringLiteral("english_only"), QStringLiteral("zh english_only")},
                {QStringLiteral("chinese_only"), QStringLiteral("zh only")}});
    // The German table holds one key whose value is a number, not a string, and lookup treats it
    // as absent.
    writeTable(folder.path(), QStringLiteral("de"),
               {{QStringLiteral("shared"), QStringLiteral("de shared")}, {QStringLiteral("not_text"), 5}});
    // no "fr" table at all

    FakeUserDefaults defaults;
    // The folder's tables serve this manager instead of the bundled ones.
    LocalizationManager manager(defaults, {QStringLiteral("de")}, folder.path());
    struct Case {
        SupportedLanguage language;
        const char* key;
        const char* expected;
    };
    // A lookup tries the current language's table, then English, then Simplified Chinese, and
    // falls back to the key itself. French has no table and starts at English, English's misses go
    // to Chinese, and Chinese answers from its own table first.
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
        // Every case switches language on the same manager, so several languages' tables are read
        // in turn.
        QCOMPARE(manager.localizedString(QString::fromLatin1(c.key)), QString::fromLatin1(c.expected));
    }
}

void TestLocalizationManager::lookupsFromManyThreadsAgree()
{
    FakeUserDefaults defaults;
    LocalizationManager manager(defaults, {QStringLiteral("en")});
    // The keys come from the bundled English table, read straight from the resource.
    QFile english(QStringLiteral(":/strings/en.json"));
    QVERIFY(english.open(QIODevice::ReadOnly));
    const QStringList allKeys = QJsonDocument::fromJson(english.readAll()).object().keys();
    QVERIFY(!allKeys.isEmpty());
    QStringList keys;
    // 400 lookups cycle over the keys, repeating them when there are fewer than 400.
    for (int i = 0; i < 400; ++i)
        keys << allKeys.at(i % allKeys.size());
    // Every table is built on first need by whichever thread gets there first.
    const QStringList texts = QtConcurrent::blockingMapped<QStringList>(
        keys, [&manager](const QString& key) { return manager.localizedString(key); });
    // Each threaded result must equal a later lookup on this thread, made after every table has
    // been built.
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(texts.at(i), manager.localizedString(keys.at(i)));
    // A known key from the bundled English table, so the lookups are shown to reach real text and
    // not only the key fallback.
    QCOMPARE(manager.localizedString(QStringLiteral("app_name")), QStringLiteral("Muralis Dynamic Wallpaper"));
}

void TestLocalizationManager::bundledTablesFallBackAsUsersSeeThem()
{
    // The test needs the bundled German table and is skipped without it.
    if (!QFile::exists(QStringLiteral(":/strings/de.json")))
        QSKIP("The German table is not bundled yet");
    FakeUserDefaults defaults;
    LocalizationManager manager(defaults, {QStringLiteral("de")});
    QCOMPARE(manager.currentLanguage(), SupportedLanguage::german);
    QCOMPARE(manager.localizedString(QStringLiteral("done")), QStringLiteral("Fertig"));
    // The German table answers settings with a text other than the key itself.
    QVERIFY(manager.localizedString(QStringLiteral("settings")) != QStringLiteral("settings"));
    // A key that no table holds shows as itself, in every language.
    for (SupportedLanguage l : LocalizationManager::allCases()) {
        manager.setLanguage(l);
        QCOMPARE(manager.localizedString(QStringLiteral("no_such_key")), QStringLiteral("no_such_key"));
    }
    manager.setLanguage(SupportedLanguage::english);
    QCOMPARE(manager.localizedString(QStringLiteral("done")), QStringLiteral("Done"));
    // total_tasks holds a %d for the caller to fill; the plain lookup returns it unfilled.
    QCOMPARE(manager.localizedString(QStringLiteral("total_tasks")).replace(QStringLiteral("%d"), QString::number(3)),
             QStringLiteral("3 tasks total"));
}

// A one-form ("<key>_one") is used for the counts the language's plural rules put
// with one (Brazilian Portuguese puts 0 there too), and only from the language's
// own table: English's would not fit a language that has none.
void TestLocalizationManager::countsTakeAOneFormOnlyFromTheirOwnTable()
{
    QTemporaryDir folder;
    writeTable(folder.path(), QStringLiteral("en"),
               {{QStringLiteral("items"), QStringLiteral("%d items")},
                {QStringLiteral("items_one"), QStringLiteral("%d item")}});
    writeTable(folder.path(), QStringLiteral("zh-Hans"), {{QStringLiteral("items"), QStringLiteral("zh %d")}});
    writeTable(folder.path(), QStringLiteral("de"),
               {{QStringLiteral("items"), QStringLiteral("%d Elemente")},
                {QStringLiteral("items_one"), QStringLiteral("%d Element")}});
    writeTable(folder.path(), QStringLiteral("ja"), {{QStringLiteral("items"), QStringLiteral("%d 件")}});
    writeTable(folder.path(), QStringLiteral("pt"),
               {{QStringLiteral("items"), QStringLiteral("%d itens")},
                {QStringLiteral("items_one"), QStringLiteral("%d item")}});

    FakeUserDefaults defaults;
    LocalizationManager manager(defaults, {QStringLiteral("en")}, folder.path());
    struct Case {
        SupportedLanguage language;
        qint64 count;
        const char* expected;
    };
    // French has no table, so its plain key falls back to English, but English's one-form does
    // not, giving %d items for 1. Japanese has a table without a one-form and gets its plain text
    // for 1, and -1 is not one in English.
    const Case cases[] = {
        {SupportedLanguage::english, 1, "%d item"},    {SupportedLanguage::english, 0, "%d items"},
        {SupportedLanguage::english, 2, "%d items"},   {SupportedLanguage::english, -1, "%d items"},
        {SupportedLanguage::german, 1, "%d Element"},  {SupportedLanguage::german, 11, "%d Elemente"},
        {SupportedLanguage::japanese, 1, "%d 件"},     {SupportedLanguage::french, 1, "%d items"},
        {SupportedLanguage::portuguese, 0, "%d item"}, {SupportedLanguage::portuguese, 2, "%d itens"},
    };
    for (const Case& c : cases) {
        manager.setLanguage(c.language);
        // localizedCount returns the text with %d still in it, and the overload for the current
        // language agrees with the one given a language.
        QCOMPARE(manager.localizedCount(QStringLiteral("items"), c.count), QString::fromUtf8(c.expected));
        QCOMPARE(manager.localizedCount(QStringLiteral("items"), c.count, c.language), QString::fromUtf8(c.expected));
    }
}

// Medium date and short time as each language writes them, in the local time zone.
void TestLocalizationManager::datesFollowTheLanguage_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    QTest::addColumn<QString>("expected");
    QTest::newRow("English") << SupportedLanguage::english << QStringLiteral("Dec 15, 2026, 5:46\u202FAM");
    QTest::newRow("German") << SupportedLanguage::german << QStringLiteral("15.12.2026, 05:46");
    QTest::newRow("Japanese") << SupportedLanguage::japanese << QStringLiteral("2026/12/15 5:46");
    QTest::newRow("Simplified Chinese") << SupportedLanguage::simplifiedChinese
                                        << QStringLiteral("2026年12月15日 05:46");
    QTest::newRow("Arabic, in its own digits as the sizes beside it")
        << SupportedLanguage::arabic
        << QStringLiteral("\u0661\u0665\u200F/\u0661\u0662\u200F/\u0662\u0660\u0662\u0666\u060C "
                          "\u0665:\u0664\u0666 \u0635");
    QTest::newRow("Thai, in the Buddhist era") << SupportedLanguage::thai << QString::fromUtf8("15 ธ.ค. 2569 05:46");
}

void TestLocalizationManager::datesFollowTheLanguage()
{
    QFETCH(SupportedLanguage, language);
    QFETCH(QString, expected);
    // The 30 seconds do not show, since the time is written in its short form.
    const QDateTime when(QDate(2026, 12, 15), QTime(5, 46, 30)); // local time
    QCOMPARE(LocalizationManager::localizedDateTime(when, language), expected);
    // An invalid date-time formats to an empty string in every language.
    QCOMPARE(LocalizationManager::localizedDateTime(QDateTime(), language), QString());
}

// A date is written in the digits the language writes its sizes, speeds and counts in.
void TestLocalizationManager::datesUseTheInterfaceDigitsInEveryLanguage()
{
    const QDateTime when(QDate(2026, 12, 15), QTime(5, 46, 30));
    for (SupportedLanguage language : LocalizationManager::allCases()) {
        const QLocale locale = LocalizationManager::locale(language);
        // The code of the locale's zero digit; each digit of the same script lies at this zero
        // plus its value.
        const char16_t zero = locale.zeroDigit().at(0).unicode();
        const QString date = LocalizationManager::localizedDateTime(when, language);
        QVERIFY2(date.contains(locale.toString(15)), qPrintable(date)); // Thai counts the Buddhist years
        const QStringList texts{date, LocalizationManager::localizedDate(when.date(), language),
                                LocalizationManager::formattedDataSize(1536, language)};
        for (const QString& text : texts)
            for (QChar c : text)
                QVERIFY2(!c.isDigit() || c.unicode() - c.digitValue() == zero,
                         qPrintable(LocalizationManager::rawValue(language) + u' ' + text));
    }
}

void TestLocalizationManager::datesAloneFollowTheLanguage_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    QTest::addColumn<QString>("expected");
    QTest::newRow("English") << SupportedLanguage::english << "Dec 1, 2026";
    QTest::newRow("Spanish") << SupportedLanguage::spanish << "1 dic 2026";
    QTest::newRow("Italian") << SupportedLanguage::italian << "1 dic 2026";
    QTest::newRow("Thai, in the Buddhist era") << SupportedLanguage::thai << QString::fromUtf8("1 ธ.ค. 2569");
    QTest::newRow("Traditional Chinese") << SupportedLanguage::traditionalChinese << QString::fromUtf8("2026年12月1日");
    QTest::newRow("Arabic") << SupportedLanguage::arabic
                            << QStringLiteral("\u0660\u0661\u200F/\u0661\u0662\u200F/\u0662\u0660\u0662\u0666");
}

// A date alone (a release date) as each language writes a medium date.
void TestLocalizationManager::datesAloneFollowTheLanguage()
{
    QFETCH(SupportedLanguage, language);
    QFETCH(QString, expected);
    QCOMPARE(LocalizationManager::localizedDate(QDate(2026, 12, 1), language), expected);
    // An invalid date gives an empty string.
    QCOMPARE(LocalizationManager::localizedDate(QDate(), language), QString());
}

void TestLocalizationManager::countsAndPercentagesInTheLanguagesForm_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    QTest::addColumn<QString>("count");   // of 12345 things
    QTest::addColumn<QString>("percent"); // of 42
    QTest::newRow("English") << SupportedLanguage::english << "12,345"
                             << "42%";
    QTest::newRow("German") << SupportedLanguage::german << "12.345" << QStringLiteral("42\u00A0%");
    QTest::newRow("French") << SupportedLanguage::french << QStringLiteral("12\u202F345")
                            << QStringLiteral("42\u00A0%");
    QTest::newRow("Turkish: the sign first") << SupportedLanguage::turkish << "12.345"
                                             << "%42";
    QTest::newRow("Hindi: its own grouping") << SupportedLanguage::hindi << "12,345"
                                             << "42%";
    QTest::newRow("Arabic digits") << SupportedLanguage::arabic
                                   << QStringLiteral("\u0661\u0662\u066C\u0663\u0664\u0665")
                                   << QStringLiteral("\u0664\u0662\u066A\u061C");
}

// Counts fill the texts that say how many things there are, and percentages show,
// in the language's digits, grouping and sign.
void TestLocalizationManager::countsAndPercentagesInTheLanguagesForm()
{
    QFETCH(SupportedLanguage, language);
    QFETCH(QString, count);
    QFETCH(QString, percent);
    // The process-wide instance, which L, localizedNumber and localizedPercent read.
    LocalizationManager& shared = LocalizationManager::shared();
    const SupportedLanguage before = shared.currentLanguage();
    shared.setLanguage(language);
    const QString total = L(QStringLiteral("total_tasks"), 12345);
    const QString shownCount = localizedNumber(12345);
    const QString shownPercent = localizedPercent(42);
    // The language is put back before any comparison, because a failing QCOMPARE returns at once
    // and would leave the shared instance switched for later tests.
    shared.setLanguage(before);
    QCOMPARE(shownCount, count);
    // The total_tasks text must hold the count formatted just as localizedNumber formats it.
    QVERIFY2(total.contains(count), qPrintable(total));
    QCOMPARE(shownPercent, percent);
}

void TestLocalizationManager::valuesKeepTheirOrderInRightToLeftTexts_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("plainKeepsOrder");
    QTest::newRow("size") << QStringLiteral("42 MB") << false;
    QTest::newRow("no bytes") << QStringLiteral("0 B") << false;
    QTest::newRow("date") << QStringLiteral("2026-12-01") << false;
    QTest::newRow("path") << QStringLiteral("/home/user/Pictures/") << true;
    QTest::newRow("reason") << QStringLiteral("No such file (errno 2)") << true;
}

// Set into an Arabic sentence, a value still reads as written, on the label's left.
void TestLocalizationManager::valuesKeepTheirOrderInRightToLeftTexts()
{
    QFETCH(QString, value);
    QFETCH(bool, plainKeepsOrder);
    FakeUserDefaults defaults;
    LocalizationManager manager(defaults, {QStringLiteral("ar")});
    // Publishes this manager as the shared instance for the rest of the test, so labelledValue and
    // shownLeftToRight work with its Arabic setting.
    SharedInstance<LocalizationManager>::Publication published{manager};
    const QString label = QStringLiteral("حجم الملف");

    // Without isolating, the window would show the value out of order.
    // Without isolating, numbers would show out of order ("MB 42").
    QCOMPARE(shownLeftToRight(label + QStringLiteral(": ") + value).startsWith(value), plainKeepsOrder);
    const QString shown = shownLeftToRight(labelledValue(label, value));
    // labelledValue puts every row's value first on the left, followed by a space.
    QVERIFY2(shown.startsWith(value + QLatin1Char(' ')), qPrintable(shown));
}

void TestLocalizationManager::valuesStayAsTheyAreInLeftToRightTexts()
{
    FakeUserDefaults defaults;
    LocalizationManager manager(defaults, {QStringLiteral("de")});
    SharedInstance<LocalizationManager>::Publication published{manager};
    // In a left-to-right language the label and value are joined with ": " and nothing is added.
    QCOMPARE(labelledValue(QStringLiteral("Dateigröße"), QStringLiteral("42 MB")), QStringLiteral("Dateigröße: 42 MB"));
    QCOMPARE(isolatedValue(QStringLiteral("0 B")), QStringLiteral("0 B"));
    manager.setLanguage(SupportedLanguage::arabic);
    // In Arabic an empty value stays empty, while a non-empty one is changed by isolation.
    QCOMPARE(isolatedValue(QString()), QString());
    QVERIFY(isolatedValue(QStringLiteral("0 B")) != QStringLiteral("0 B"));
}

void TestLocalizationManager::textsReadInTheInterfaceDirection_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<qint64>("count"); // -1: no count
    QTest::addColumn<QString>("shownInArabic");
    // Read left to right on screen, as the window shows it.
    QTest::newRow("starts with a Latin name")
        << QStringLiteral("subtitle") << qint64(-1) << QStringLiteral("!ةقانأ ،Muralis");
    QTest::newRow("starts with a count, in the language's digits")
        << QStringLiteral("tasks") << qint64(3) << QStringLiteral("Pexels ماهم \u0663");
    QTest::newRow("starts in Arabic") << QStringLiteral("done") << qint64(-1) << QStringLiteral("مت");
}

// In Arabic a text reads right to left also where its first letter is Latin, even
// where its direction comes from its own letters (as in a plain label); the other
// languages' texts stay exactly as the tables hold them.
void TestLocalizationManager::textsReadInTheInterfaceDirection()
{
    QFETCH(QString, key);
    QFETCH(qint64, count);
    QFETCH(QString, shownInArabic);
    QTemporaryDir tables;
    writeTable(tables.path(), QStringLiteral("ar"),
               {{QStringLiteral("subtitle"), QStringLiteral("Muralis، أناقة!")},
                {QStringLiteral("tasks"), QStringLiteral("%d مهام Pexels")},
                {QStringLiteral("done"), QStringLiteral("تم")}});
    writeTable(tables.path(), QStringLiteral("en"),
               {{QStringLiteral("subtitle"), QStringLiteral("Muralis, elegance!")},
                {QStringLiteral("tasks"), QStringLiteral("%d Pexels tasks")},
                {QStringLiteral("done"), QStringLiteral("Done")}});
    FakeUserDefaults defaults;
    LocalizationManager manager(defaults, {QStringLiteral("ar")}, tables.path());
    SharedInstance<LocalizationManager>::Publication published{manager};
    // A row with a count fills it through L(key, count), and count -1 marks a row without one. L
    // reads the published manager, so it follows the language set on it.
    const auto text = [&] { return count < 0 ? L(key) : L(key, count); };

    // The same visual order is required whether the paragraph direction is detected from the first
    // strong letter or fixed as right to left. The subtitle begins with a Latin letter, which
    // detection alone would take as left to right.
    QCOMPARE(shownLeftToRight(text(), Qt::LayoutDirectionAuto), shownInArabic);
    QCOMPARE(shownLeftToRight(text(), Qt::RightToLeft), shownInArabic);

    // In English the text must come back as the table holds it, except for the filled count, with
    // no direction marks added.
    manager.setLanguage(SupportedLanguage::english);
    QString english = manager.localizedString(key);
    // For rows without a count the English text holds no %d, so the replace leaves it whole and
    // the -1 never shows.
    QCOMPARE(text(), english.replace(QStringLiteral("%d"), QString::number(count)));
}

MURALIS_TEST_MAIN(TestLocalizationManager)

} // namespace tst_localizationmanager

#include "tst_localizationmanager.moc"
