/*
 * Shows a picture on one Wayland output by starting a detached swaybg process for that output and
 * ending the process it replaces. A JSON state file in the runtime directory, guarded by a lock
 * file, maps display/output keys to swaybg process ids. Before a stored id is signalled, /proc is
 * checked to confirm that it is still a live swaybg drawing that output, so a reused id is left
 * alone. The new process is polled for a short while to catch one that ends at once.
 */
#include "platform/SwaybgDesktopBackground.h"

#include "base/FileNames.h"
#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "platform/CheckedFileWrite.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

namespace muralis {
namespace {

const QString kTool = QStringLiteral("swaybg");
// swaybg that cannot draw (no layer shell, no such display) ends at once; one that
// still runs after this long has its surfaces.
constexpr int kSettleMs = 300;
constexpr int kLockTimeoutMs = 3000;

QByteArray readProcFile(qint64 pid, const char* name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Running, not a zombie left for its parent to collect.
bool isAlive(qint64 pid)
{
    const QByteArray stat = readProcFile(pid, "stat");
    const qsizetype end = stat.lastIndexOf(')');
    // The state letter comes one space after the last ')' of stat, since the command name may
    // itself contain parentheses. Z and X mark a process that is gone, and an unreadable file
    // gives false.
    return end > 0 && stat.size() > end + 2 && stat.at(end + 2) != 'Z' && stat.at(end + 2) != 'X';
}

QJsonObject readState(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

SwaybgDesktopBackground::SwaybgDesktopBackground(QString waylandDisplay, QString stateFile)
    : m_waylandDisplay(std::move(waylandDisplay))
    , m_stateFile(std::move(stateFile))
{}

QString SwaybgDesktopBackground::defaultStateFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("muralis/swaybg.json"));
}

bool SwaybgDesktopBackground::isSwaybgFor(qint64 pid, const QString& output)
{
    // Checks both comm and cmdline: an id reused by another program, or a swaybg for another
    // output, does not count.
    if (pid <= 0 || !isAlive(pid) || readProcFile(pid, "comm").trimmed() != "swaybg")
        return false;
    const QList<QByteArray> args = readProcFile(pid, "cmdline").split('\0');
    // cmdline is NUL-separated. The loop looks for "-o" followed directly by the output name, as
    // setImage starts it.
    for (qsizetype i = 0; i + 1 < args.size(); ++i)
        if (args.at(i) == "-o" && args.at(i + 1) == output.toUtf8())
            return true;
    return false;
}

std::optional<QString> SwaybgDesktopBackground::refusesFile(const QString& path) const
{
    return FileNames::refusedAsText(path, QStringLiteral("swaybg"));
}

std::optional<QString> SwaybgDesktopBackground::setImage(const QString& path, const Displays::Screen& screen)
{
    if (screen.outputName.isEmpty())
        return QStringLiteral("the screen has no output name for swaybg");
    if (std::optional<QString> refused = refusesFile(path))
        return refused;
    // XWayland names its outputs XWAYLAND0 and so on, names the compositor does not know.
    static const QRegularExpression xwaylandName(QStringLiteral("^XWAYLAND\\d+$"));
    if (xwaylandName.match(screen.outputName).hasMatch())
        return QStringLiteral("the program runs through XWayland, which does not tell the compositor's name of "
                              "output %1: start it as a Wayland client (QT_QPA_PLATFORM=wayland)")
            .arg(screen.outputName);
    const QString program = QStandardPaths::findExecutable(kTool);
    if (program.isEmpty())
        return QStringLiteral("swaybg is not installed");

    QDir().mkpath(QFileInfo(m_stateFile).absolutePath());
    QLockFile lock(m_stateFile + QStringLiteral(".lock"));
    // The lock spans the read, the start and the write. Two calls therefore cannot both read the
    // old id and leave two swaybg processes running for one output.
    if (!lock.tryLock(kLockTimeoutMs))
        return QStringLiteral("%1 is locked").arg(m_stateFile);
    QJsonObject state = readState(m_stateFile);
    // Keyed by display and output, for example "wayland-1/DP-1", so each display keeps its own
    // entries.
    const QString key = m_waylandDisplay + QLatin1Char('/') + screen.outputName;
    // A missing entry gives 0, which isSwaybgFor rejects.
    const qint64 previous = state.value(key).toInteger();

    QProcess process;
    process.setProgram(program);
    // Always absolute: a name starting with "-" would read as an option.
    process.setArguments({QStringLiteral("-o"), screen.outputName, QStringLiteral("-i"),
                          QFileInfo(path).absoluteFilePath(), QStringLiteral("-m"), QStringLiteral("fill")});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay);
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The root directory as working directory keeps the detached process from holding any other
    // directory open.
    process.setWorkingDirectory(QDir::rootPath());
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        return QStringLiteral("swaybg: ") + process.errorString();
    QDeadlineTimer settle(kSettleMs);
    // Polls every 20 ms for kSettleMs. A swaybg still alive after that is taken as drawing, and
    // only then is the old one ended, so a failed start leaves the previous picture on show.
    while (!settle.hasExpired()) {
        if (!isAlive(pid))
            return QStringLiteral("swaybg ended at once: the compositor may offer no layer shell, or the picture "
                                  "cannot be read");
        QThread::msleep(20);
    }

    // previous != pid keeps the new process from being signalled if its id equals the stored one.
    if (previous != pid && isSwaybgFor(previous, screen.outputName))
        ::kill(pid_t(previous), SIGTERM);
    state.insert(key, pid);
    // Entries of processes that have gone are dropped.
    for (const QString& other : state.keys()) {
        // The output is the part after the last '/', matching how key is built.
        const QString output = other.section(QLatin1Char('/'), -1);
        if (other != key && !isSwaybgFor(state.value(other).toInteger(), output))
            state.remove(other);
    }
    // The picture is on show either way; without the file, the next one cannot end this swaybg.
    if (const std::optional<FileProblem> problem
        = CheckedFileWrite::replace(m_stateFile, QJsonDocument(state).toJson(QJsonDocument::Compact)))
        qCWarning(lcWayland).noquote() << "Cannot write" << quotedFileName(m_stateFile) << problem->systemText();
    return std::nullopt;
}

} // namespace muralis
