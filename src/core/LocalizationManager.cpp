#include "core/LocalizationManager.h"

#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "core/SharedInstance.h"
#include "platform/SystemLanguages.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <memory>

namespace muralis {

namespace {
struct LanguageInfo {
    SupportedLanguage language;
    const char* code;
    const char* displayName; // UTF-8
};

constexpr std::array<LanguageInfo, LocalizationManager::LanguageCount> kLanguages{{
    {SupportedLanguage::simplifiedChinese, "zh-Hans", "简体中文"},
    {SupportedLanguage::english, "en", "English"},
    {SupportedLanguage::spanish, "es", "Español"},
    {SupportedLanguage::hindi, "hi", "हिन्दी"},
    {SupportedLanguage::arabic, "ar", "العربية"},
    {SupportedLanguage::portuguese, "pt", "Português"},
    {SupportedLanguage::russian, "ru", "Русский"},
    {SupportedLanguage::japanese, "ja", "日本語"},
    {SupportedLanguage::german, "de", "Deutsch"},
    {SupportedLanguage::french, "fr", "Français"},
    {SupportedLanguage::korean, "ko", "한국어"},
    {SupportedLanguage::traditionalChinese, "zh-Hant", "繁體中文"},
    {SupportedLanguage::italian, "it", "Italiano"},
    {SupportedLanguage::turkish, "tr", "Türkçe"},
    {SupportedLanguage::vietnamese, "vi", "Tiếng Việt"},
    {SupportedLanguage::polish, "pl", "Polski"},
    {SupportedLanguage::dutch, "nl", "Nederlands"},
    {SupportedLanguage::thai, "th", "ไทย"},
    {SupportedLanguage::indonesian, "id", "Bahasa Indonesia"},
    {SupportedLanguage::swedish, "sv", "Svenska"},
}};

const LanguageInfo& info(SupportedLanguage language)
{
    return kLanguages[std::size_t(language)];
}

// The table key of a text's form for exactly one thing.
const QString kOneFormSuffix = QStringLiteral("_one");
} // namespace

const QString LocalizationManager::AppLanguageKey = QStringLiteral("AppLanguage");

const QList<SupportedLanguage>& LocalizationManager::allCases()
{
    static const QList<SupportedLanguage> cases = [] {
        QList<SupportedLanguage> list;
        for (const LanguageInfo& l : kLanguages)
            list.append(l.language);
        return list;
    }();
    return cases;
}

QString LocalizationManager::rawValue(SupportedLanguage language)
{
    return QString::fromLatin1(info(language).code);
}

QString LocalizationManager::displayName(SupportedLanguage language)
{
    return QString::fromUtf8(info(language).displayName);
}

std::optional<SupportedLanguage> LocalizationManager::fromCode(const QString& code)
{
    for (const LanguageInfo& l : kLanguages)
        if (code == QLatin1String(l.code))
            return l.language;
    return std::nullopt;
}

LocalizationManager& LocalizationManager::shared()
{
    return SharedInstance<LocalizationManager>::get("LocalizationManager");
}

LocalizationManager::LocalizationManager(UserDefaults& defaults, QStringList preferredLanguages, QString tablesFolder,
                                         QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_tablesFolder(std::move(tablesFolder))
{
    const std::optional<SupportedLanguage> chosen = fromCode(m_defaults.string(AppLanguageKey));
    // The detected language is not stored: detection runs again at the next start
    // until the user chooses a language.
    m_current.store(int(chosen ? *chosen : detectSystemLanguage(preferredLanguages)));
}

SupportedLanguage LocalizationManager::detectSystemLanguage(const QStringList& preferredLanguages)
{
    for (const QString& identifier : preferredLanguages) {
        if (const auto exact = fromCode(identifier))
            return *exact;
        const QString prefix = identifier.left(2);
        if (prefix == u"zh") {
            if (identifier.contains(u"Hant") || identifier.contains(u"TW") || identifier.contains(u"HK"))
                return SupportedLanguage::traditionalChinese;
            return SupportedLanguage::simplifiedChinese;
        }
        // Every other language's code is its two-letter prefix.
        if (const auto byPrefix = fromCode(prefix))
            return *byPrefix;
    }
    return SupportedLanguage::english;
}

void LocalizationManager::setLanguage(SupportedLanguage language)
{
    m_current.store(int(language));
    m_defaults.setValue(AppLanguageKey, rawValue(language));
    emit currentLanguageChanged();
}

std::optional<QString> LocalizationManager::lookUp(const QString& key, SupportedLanguage language) const
{
    const QHash<QString, QString>& table = translations(language);
    const auto it = table.constFind(key);
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

QString LocalizationManager::localizedString(const QString& key) const
{
    // The current language is read afresh at each step, as a switch may happen meanwhile.
    if (auto text = lookUp(key, currentLanguage()))
        return *text;
    if (currentLanguage() != SupportedLanguage::english)
        if (auto text = lookUp(key, SupportedLanguage::english))
            return *text;
    if (currentLanguage() != SupportedLanguage::simplifiedChinese)
        if (auto text = lookUp(key, SupportedLanguage::simplifiedChinese))
            return *text;
    return key;
}

QString LocalizationManager::localizedString(const QString& key, SupportedLanguage language) const
{
    if (auto text = lookUp(key, language))
        return *text;
    if (language != SupportedLanguage::english)
        if (auto text = lookUp(key, SupportedLanguage::english))
            return *text;
    if (language != SupportedLanguage::simplifiedChinese)
        if (auto text = lookUp(key, SupportedLanguage::simplifiedChinese))
            return *text;
    return key;
}

bool LocalizationManager::takesOneForm(qint64 count, SupportedLanguage language)
{
    // The language's own plural rules (CLDR's, through ICU): French and Brazilian
    // Portuguese say "0 élément" as they say "1 élément". A negative count is no
    // number of things (ICU would read -1 as one).
    if (count < 0)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icu::Locale::forLanguageTag(rawValue(language).toLatin1().constData(), status);
    const std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icuLocale, status));
    if (U_FAILURE(status) || !rules)
        return count == 1;
    return rules->select(double(count)) == icu::UnicodeString(u"one");
}

QString LocalizationManager::localizedCount(const QString& key, qint64 count) const
{
    return localizedCount(key, count, currentLanguage());
}

QString LocalizationManager::localizedCount(const QString& key, qint64 count, SupportedLanguage language) const
{
    // Only the language's own table decides: another language's one-form would not fit its text.
    if (takesOneForm(count, language))
        if (auto one = lookUp(key + kOneFormSuffix, language))
            return *one;
    return localizedString(key, language);
}

QString LocalizationManager::localizedDateTime(const QDateTime& when) const
{
    return localizedDateTime(when, currentLanguage());
}

Qt::LayoutDirection LocalizationManager::layoutDirection(SupportedLanguage language)
{
    return language == SupportedLanguage::arabic ? Qt::RightToLeft : Qt::LeftToRight;
}

namespace {

// ICU carries each language's own date and time patterns (the CLDR data Qt is built
// on, including the medium date that QLocale does not offer), in the language's own
// digits, as every other number of the interface is written.
QString formatWithIcu(const QDateTime& when, SupportedLanguage language, icu::DateFormat::EStyle timeStyle)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale
        = icu::Locale::forLanguageTag(LocalizationManager::rawValue(language).toLatin1().constData(), status);
    std::unique_ptr<icu::DateFormat> format(
        timeStyle == icu::DateFormat::kNone
            ? icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icuLocale)
            : icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, timeStyle, icuLocale));
    if (U_FAILURE(status) || !format)
        return {};
    icu::UnicodeString text;
    format->format(UDate(when.toMSecsSinceEpoch()), text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

QString LocalizationManager::localizedDateTime(const QDateTime& when, SupportedLanguage language)
{
    if (!when.isValid())
        return {};
    const QString text = formatWithIcu(when, language, icu::DateFormat::kShort);
    return text.isEmpty() ? locale(language).toString(when.toLocalTime(), QLocale::ShortFormat) : text;
}

QString LocalizationManager::localizedDate(const QDate& date, SupportedLanguage language)
{
    if (!date.isValid())
        return {};
    // Noon, so that no time zone moves it to another day.
    const QString text = formatWithIcu(QDateTime(date, QTime(12, 0)), language, icu::DateFormat::kNone);
    return text.isEmpty() ? locale(language).toString(date, QLocale::ShortFormat) : text;
}

QLocale LocalizationManager::locale(SupportedLanguage language)
{
    switch (language) {
    case SupportedLanguage::simplifiedChinese:
        return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    case SupportedLanguage::traditionalChinese:
        return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    default:
        return QLocale(rawValue(language));
    }
}

QString LocalizationManager::formattedPercent(qint64 percent, SupportedLanguage language)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icu::Locale::forLanguageTag(rawValue(language).toLatin1().constData(), status);
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createPercentInstance(icuLocale, status));
    if (U_FAILURE(status) || !format)
        return locale(language).toString(percent) + locale(language).percent();
    icu::UnicodeString text;
    format->format(double(percent) / 100.0, text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString LocalizationManager::formattedDataSize(qint64 bytes, SupportedLanguage language)
{
    constexpr int kDecimals = 1;
    constexpr qint64 kKilobyte = 1024;
    bytes = std::max<qint64>(0, bytes);
    if (bytes < kKilobyte) {
        // Qt writes one word for every count below a kilobyte ("1 bytes", "0 bajty"):
        // the language's symbol of the byte takes no plural.
        return shared()
            .localizedString(QStringLiteral("data_size_bytes"), language)
            .replace(QStringLiteral("{count}"), locale(language).toString(bytes));
    }
    return locale(language).formattedDataSize(bytes, kDecimals, QLocale::DataSizeTraditionalFormat);
}

const QHash<QString, QString>& LocalizationManager::translations(SupportedLanguage language) const
{
    Table& table = m_tables[std::size_t(language)];
    std::call_once(table.once, [this, language, &table] {
        const QString path = QDir(m_tablesFolder).filePath(rawValue(language) + QStringLiteral(".json"));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcSettings).noquote() << "No string table at" << quotedFileName(path);
            return;
        }
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            qCWarning(lcSettings).noquote() << "Unreadable string table" << quotedFileName(path) << error.errorString();
            return;
        }
        const QJsonObject object = doc.object();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.value().isString())
                table.values.insert(it.key(), it.value().toString());
            else
                qCWarning(lcSettings).noquote()
                    << "Skipping non-text value of" << it.key() << "in" << quotedFileName(path);
        }
    });
    return table.values;
}

namespace {

// A paragraph reads in the direction of its first strong letter, so an Arabic text
// that begins with a Latin name ("Muralis، ...") would be laid out left to right,
// its name at the left and its closing "!" at the right. In a right-to-left
// interface such a text starts with a right-to-left mark instead: it reads right to
// left wherever it is shown, and values set into it stay isolated.
QString inInterfaceDirection(QString text, SupportedLanguage language)
{
    if (text.isEmpty() || text.isRightToLeft() || LocalizationManager::layoutDirection(language) != Qt::RightToLeft)
        return text;
    const QChar rightToLeftMark(0x200F);
    return text.prepend(rightToLeftMark);
}

} // namespace

QString L(const QString& key)
{
    const LocalizationManager& localization = LocalizationManager::shared();
    const SupportedLanguage language = localization.currentLanguage();
    return inInterfaceDirection(localization.localizedString(key, language), language);
}

QString L(const QString& key, qint64 count)
{
    const LocalizationManager& localization = LocalizationManager::shared();
    const SupportedLanguage language = localization.currentLanguage();
    QString text = localization.localizedCount(key, count, language);
    return inInterfaceDirection(
        text.replace(QStringLiteral("%d"), LocalizationManager::locale(language).toString(count)), language);
}

QString localizedDateTime(const QDateTime& when)
{
    return LocalizationManager::shared().localizedDateTime(when);
}

QString localizedDate(const QDate& date)
{
    return LocalizationManager::localizedDate(date, LocalizationManager::shared().currentLanguage());
}

QString localizedNumber(qint64 value)
{
    return LocalizationManager::locale(LocalizationManager::shared().currentLanguage()).toString(value);
}

QString localizedPercent(qint64 percent)
{
    return LocalizationManager::formattedPercent(percent, LocalizationManager::shared().currentLanguage());
}

QString localizedDataSize(qint64 bytes)
{
    return LocalizationManager::formattedDataSize(bytes, LocalizationManager::shared().currentLanguage());
}

QString isolatedValue(const QString& value)
{
    const LocalizationManager& localization = LocalizationManager::shared();
    if (value.isEmpty() || LocalizationManager::layoutDirection(localization.currentLanguage()) != Qt::RightToLeft)
        return value;
    // A first-strong isolate: the value reads in the direction of its own first
    // letter (left to right when it has none) and moves nothing around it.
    const QChar firstStrongIsolate(0x2068);
    const QChar popDirectionalIsolate(0x2069);
    return firstStrongIsolate + value + popDirectionalIsolate;
}

QString labelledValue(const QString& label, const QString& value)
{
    // Each language joins them its own way ("Label : value", "标签：值").
    return L(QStringLiteral("labelled_value"))
        .replace(QStringLiteral("{label}"), label)
        .replace(QStringLiteral("{value}"), isolatedValue(value));
}

} // namespace muralis
