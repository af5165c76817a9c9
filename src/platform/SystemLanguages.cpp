/*
 * Builds a list of interface-language tags, most preferred first. It takes every entry of the
 * colon-separated $LANGUAGE, then the first set one of $LC_ALL, $LC_MESSAGES and $LANG, then Qt's
 * system UI languages. POSIX forms are turned into hyphenated tags, and "C", "POSIX", empty
 * entries and repeats are dropped.
 */
#include "platform/SystemLanguages.h"

#include <QLocale>
#include <QProcessEnvironment>

namespace muralis {

namespace {
// "zh_TW.UTF-8@euro" -> "zh-TW"
QString posixToTag(QString value)
{
    // The codeset is cut before the modifier is looked for: "sr_RS@latin" has no dot, so the
    // second cut gives "sr_RS" and then "sr-RS".
    const int dot = value.indexOf(u'.');
    if (dot >= 0)
        value.truncate(dot);
    const int at = value.indexOf(u'@');
    if (at >= 0)
        value.truncate(at);
    value.replace(u'_', u'-');
    return value;
}
} // namespace

QStringList systemPreferredLanguages()
{
    QStringList tags;
    const auto env = QProcessEnvironment::systemEnvironment();
    const QString language = env.value(QStringLiteral("LANGUAGE"));
    for (const QString& part : language.split(u':', Qt::SkipEmptyParts))
        tags << posixToTag(part);
    // Only the first non-empty variable of the three is used; the later ones are not read.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = env.value(QString::fromLatin1(name));
        if (!value.isEmpty()) {
            tags << posixToTag(value);
            break;
        }
    }
    for (const QString& tag : QLocale::system().uiLanguages())
        tags << tag;
    QStringList result;
    for (const QString& tag : tags) {
        // "C.UTF-8" reaches this check as "C" after posixToTag, so it is skipped too.
        if (tag.isEmpty() || tag == u"C" || tag == u"POSIX")
            continue;
        // Keeps the first place a tag appears: LANGUAGE "de_DE:de" with LANG "de_DE.UTF-8" gives
        // "de-DE", "de".
        if (!result.contains(tag))
            result << tag;
    }
    return result;
}

} // namespace muralis
