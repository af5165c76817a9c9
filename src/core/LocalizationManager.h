#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <mutex>
#include <optional>

namespace muralis {

class UserDefaults;

// The interface language and the string table of 20 languages.
//
// localizedString() may be called from any thread; the language changes only on the
// main thread, through setLanguage(). Each language's table is read from the
// resource ":/strings/<code>.json" the first time a lookup needs it.
class LocalizationManager final : public QObject {
    Q_OBJECT
public:
    // Declaration order is the order of the language menu.
    enum class SupportedLanguage {
        simplifiedChinese,
        english,
        spanish,
        hindi,
        arabic,
        portuguese,
        russian,
        japanese,
        german,
        french,
        korean,
        traditionalChinese,
        italian,
        turkish,
        vietnamese,
        polish,
        dutch,
        thai,
        indonesian,
        swedish,
    };
    Q_ENUM(SupportedLanguage)
    static constexpr int LanguageCount = 20;

    static const QList<SupportedLanguage>& allCases();
    // The language code ("zh-Hans", "en", ...).
    static QString rawValue(SupportedLanguage language);
    // The language's own name, never translated.
    static QString displayName(SupportedLanguage language);
    // Only an exact code (letter case included) names a language.
    static std::optional<SupportedLanguage> fromCode(const QString& code);

    // The user defaults key of the chosen language.
    static const QString AppLanguageKey;

    // The program's instance, as AppServices built it; for callers that cannot be handed one.
    static LocalizationManager& shared();
    // `preferredLanguages`: the system's preferred language tags, most preferred first.
    // `tablesFolder`: where "<code>.json" tables are read from.
    LocalizationManager(UserDefaults& defaults, QStringList preferredLanguages,
                        QString tablesFolder = QStringLiteral(":/strings"), QObject* parent = nullptr);

    SupportedLanguage currentLanguage() const { return SupportedLanguage(m_current.load()); }
    // Switches, remembers and announces the language, also when it is the current one.
    void setLanguage(SupportedLanguage language);
    // The text of `key` in the current language, else English, else Simplified
    // Chinese, else the key itself.
    QString localizedString(const QString& key) const;
    // The same lookup for a given language, whatever the current one is.
    QString localizedString(const QString& key, SupportedLanguage language) const;
    // The text of `key` for a number of things: its one-form "<key>_one" when the
    // language's plural rules put the count with 1 and its own table holds one
    // (languages whose nouns change after "1"), else the text of `key`. The
    // placeholders stay unfilled.
    QString localizedCount(const QString& key, qint64 count) const;
    QString localizedCount(const QString& key, qint64 count, SupportedLanguage language) const;
    // Whether the language says `count` things as it says one thing.
    static bool takesOneForm(qint64 count, SupportedLanguage language);
    // `when` as a medium date and a short time, in the conventions of the current
    // (or the given) language, in the local time zone.
    QString localizedDateTime(const QDateTime& when) const;
    static QString localizedDateTime(const QDateTime& when, SupportedLanguage language);
    // `date` alone as a medium date, in the conventions of the given language.
    static QString localizedDate(const QDate& date, SupportedLanguage language);
    // How the language writes numbers, sizes and dates: its digits, separators and
    // unit names (Qt names the two Chinese scripts by their territories).
    static QLocale locale(SupportedLanguage language);
    // `bytes` as the language writes a size: "194,1 kB" in Spanish, "194.1 kB" in
    // English; units step by 1024, one decimal from the kilobyte on; below a
    // kilobyte the count and the language's symbol of the byte ("0 B", "12 o").
    // Reads the published instance's tables.
    static QString formattedDataSize(qint64 bytes, SupportedLanguage language);
    // A whole percentage as the language writes it: "42%", "42 %" in French, "%42" in Turkish.
    static QString formattedPercent(qint64 percent, SupportedLanguage language);

    // Arabic is read right to left; every other language left to right.
    static Qt::LayoutDirection layoutDirection(SupportedLanguage language);

    // The language chosen from the preferred language tags when the user chose none.
    static SupportedLanguage detectSystemLanguage(const QStringList& preferredLanguages);

signals:
    // After every `setLanguage`, once the language is switched and stored; on the thread
    // that set it.
    void currentLanguageChanged();

private:
    struct Table {
        std::once_flag once;
        QHash<QString, QString> values;
    };
    const QHash<QString, QString>& translations(SupportedLanguage language) const;
    std::optional<QString> lookUp(const QString& key, SupportedLanguage language) const;

    UserDefaults& m_defaults;
    QString m_tablesFolder;
    std::atomic_int m_current{int(SupportedLanguage::english)};
    mutable std::array<Table, LanguageCount> m_tables;
};

using SupportedLanguage = LocalizationManager::SupportedLanguage;

// Shorthand for views: the text of `key` in the current language. In a right-to-left
// language it reads right to left also where it begins with a Latin word (it then
// starts with a right-to-left mark).
QString L(const QString& key);
// The text of `key` for `count` things (its one-form where the language has one),
// with its "%d" filled with `count` ("total_tasks", "total_items_count").
QString L(const QString& key, qint64 count);
// A date and time as the interface shows it: medium date, short time, in the
// current language's conventions.
QString localizedDateTime(const QDateTime& when);
// A date alone, as the interface shows it.
QString localizedDate(const QDate& date);
// A count in the interface language's digits and grouping.
QString localizedNumber(qint64 value);
// A size in bytes in the interface language's form ("194,1 kB" in Spanish).
QString localizedDataSize(qint64 bytes);
// A whole percentage in the interface language's form.
QString localizedPercent(qint64 percent);
// A value set into a sentence (a size, a date, a version, a file name, a reason
// from elsewhere) keeps its own reading order. In a right-to-left language it is
// isolated from the words around it, or "42 MB" would show as "MB 42"; in the
// others it is returned as it is.
QString isolatedValue(const QString& value);
// "label: value" as the language writes it ("labelled_value"), the value isolated as above.
QString labelledValue(const QString& label, const QString& value);

} // namespace muralis
