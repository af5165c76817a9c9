/*
 * Manages a desktop-entry file in the autostart folder that starts this program at login.
 * forThisProgram locates the executable and builds the object. entryText writes the Exec line
 * through quoteExecArgument, and programOf reads an entry back by undoing the same two layers of
 * escaping, so isBroken can check that the named program still exists. setEnabled writes the entry
 * atomically only when its bytes differ, and removes it when disabling.
 */
#include "platform/XdgAutostartLoginItems.h"

#include "platform/AppIdentity.h"
#include "platform/Places.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace muralis {

namespace {
constexpr auto kDisplayName = "Muralis Dynamic Wallpaper";

// The application's own program, also when a helper (the probe, a test) runs the
// settings: never register anything else to start at login.
QString applicationExecutable()
{
    const QString name = AppIdentity::programName();
    const QFileInfo running(QCoreApplication::applicationFilePath());
    // The running binary is used when it already carries the program name; otherwise a file of
    // that name beside it, then the PATH. An empty result means none was found, which setEnabled
    // reports as an error.
    if (running.fileName() == name)
        return running.absoluteFilePath();
    const QFileInfo sibling(running.dir().filePath(name));
    if (sibling.isFile() && sibling.isExecutable())
        return sibling.absoluteFilePath();
    return QStandardPaths::findExecutable(name);
}
} // namespace

XdgAutostartLoginItems XdgAutostartLoginItems::forThisProgram()
{
    return XdgAutostartLoginItems(Places::autostartFolder(), applicationExecutable(), QString::fromUtf8(kDisplayName));
}

XdgAutostartLoginItems::XdgAutostartLoginItems(QString autostartFolder, QString executable, QString displayName)
    : m_folder(std::move(autostartFolder))
    , m_executable(std::move(executable))
    , m_displayName(std::move(displayName))
{}

QString XdgAutostartLoginItems::entryPath() const
{
    return QDir(m_folder).filePath(QString::fromLatin1(EntryName));
}

QString XdgAutostartLoginItems::quoteExecArgument(const QString& argument)
{
    QString quoted;
    // First layer, quoting inside double quotes: for example a/b$c becomes "a/b\$c".
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    // The Exec value is a string value: backslashes and line breaks are escaped again.
    QString value;
    // Second layer, string-value escaping: each backslash doubles, so "a/b\$c" is stored as
    // "a/b\\$c", and each % becomes %% so it is not read as a field code.
    for (const QChar c : quoted) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else if (c == u'\t')
            value += QStringLiteral("\\t");
        else if (c == u'%')
            value += QStringLiteral("%%");
        else
            value += c;
    }
    return value;
}

QString XdgAutostartLoginItems::entryText() const
{
    QString name = m_displayName;
    // A line break in the name would start a new key in the entry, so it becomes a space.
    name.replace(u'\n', u' ');
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Exec=%2 %3\n"
                          "Icon=%4\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(name, quoteExecArgument(m_executable), quoteExecArgument(LaunchedAtLoginArgument),
             AppIdentity::iconFor(m_executable).replace(u'\\', QStringLiteral("\\\\")).replace(u'\n', u' '));
}

QString XdgAutostartLoginItems::programOf(const QString& entryText)
{
    QString exec;
    bool inMainGroup = false;
    // Only the first Exec key inside the [Desktop Entry] group counts. Keys in other groups are
    // skipped, as are lines with no '=' or starting with one.
    for (const QString& line : entryText.split(u'\n')) {
        if (line.startsWith(u'[')) {
            inMainGroup = line.trimmed() == u"[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (inMainGroup && equals > 0 && line.left(equals).trimmed() == u"Exec") {
            exec = line.mid(equals + 1).trimmed();
            break;
        }
    }
    // The string value's escapes first, then the quoting of the argument.
    QString value;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (c != u'\\' || i + 1 == exec.size()) {
            value += c;
            continue;
        }
        const QChar next = exec.at(++i);
        value += next == u's' ? QChar(u' ')
            : next == u'n'    ? QChar(u'\n')
            : next == u't'    ? QChar(u'\t')
            : next == u'r'    ? QChar(u'\r')
                              : next;
    }
    QString program;
    qsizetype i = 0;
    // A quoted first argument runs to the next unescaped double quote, dropping the backslash
    // before escaped characters, so "a/b\$c" gives a/b$c. An unquoted one ends at the first space.
    if (value.startsWith(u'"')) {
        for (i = 1; i < value.size() && value.at(i) != u'"'; ++i) {
            if (value.at(i) == u'\\' && i + 1 < value.size())
                ++i;
            program += value.at(i);
        }
    } else {
        program = value.section(u' ', 0, 0);
    }
    // %% is turned back into % last, after both escaping layers have been undone.
    program.replace(QStringLiteral("%%"), QStringLiteral("%"));
    // A name without a slash is looked up on the PATH; a program not found there gives an empty
    // path, so the entry counts as broken.
    if (!program.isEmpty() && !program.contains(u'/'))
        return QStandardPaths::findExecutable(program);
    return program;
}

bool XdgAutostartLoginItems::isEnabled() const
{
    return QFile::exists(entryPath()) && !isBroken();
}

bool XdgAutostartLoginItems::isBroken() const
{
    QFile entry(entryPath());
    if (!entry.exists())
        return false;
    if (!entry.open(QIODevice::ReadOnly))
        return false; // there, but unreadable: what it starts is unknown
    const QFileInfo program(programOf(QString::fromUtf8(entry.readAll())));
    // Broken when the Exec line names nothing, or when its program is missing or is not an
    // executable file.
    return program.filePath().isEmpty() || !program.isFile() || !program.isExecutable();
}

std::optional<QString> XdgAutostartLoginItems::setEnabled(bool enabled)
{
    const QString path = entryPath();
    if (!enabled) {
        // QFileInfo::exists follows links, so a dangling symlink looks absent; the isSymLink check
        // makes sure it is still removed.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return std::nullopt;
        QFile file(path);
        if (!file.remove())
            return QStringLiteral("Cannot remove %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }

    if (m_executable.isEmpty())
        return QStringLiteral("The program %1 was not found").arg(AppIdentity::programName());
    const QByteArray text = entryText().toUtf8();
    {
        QFile existing(path);
        // An entry whose bytes already match the new text is left untouched, so repeated calls do
        // not rewrite it.
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == text)
            return std::nullopt;
    }
    if (!QDir().mkpath(m_folder))
        return QStringLiteral("Cannot create the folder %1").arg(m_folder);
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves the old entry in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    file.write(text);
    if (!file.commit())
        return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return std::nullopt;
}

} // namespace muralis
