/*
 * Starts and drives a private sway compositor for tests. It runs either headless or nested inside
 * a second, headless host sway. start() checks the tools, builds a temporary folder tree and picks
 * an unprivileged uid when run as root. launch() then writes a config, spawns sway and polls its
 * runtime folder until the Wayland and IPC sockets answer. All later control goes through swaymsg
 * via runTool(): command() for actions and query() for JSON state, with outputs(), resize(),
 * addOutput() and removeOutput() polling until the state shows the change. In the nested set-up,
 * windows in m_host are moved, resized or killed to place, size or unplug the nested outputs.
 */
#include "support/SwayRig.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <functional>

#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace muralis::test {
namespace {

// Outcome of one tool run: ok holds only for a normal exit with code 0, out is the raw standard
// output, and err is the trimmed standard error or a message made up here.
struct Ran {
    bool ok = false;
    QByteArray out;
    QString err;
};

// Blocks the calling thread: it waits up to 5 s for the start and 20 s for the end, killing the
// tool on timeout. No event loop runs meanwhile.
Ran runTool(const QString& tool, const QStringList& args, const QProcessEnvironment& environment)
{
    Ran ran;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(tool, args, QIODevice::ReadOnly);
    if (!process.waitForStarted(5000)) {
        ran.err = tool + QStringLiteral(": ") + process.errorString();
        return ran;
    }
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(1000);
        ran.err = tool + QStringLiteral(": timed out");
        return ran;
    }
    ran.out = process.readAllStandardOutput();
    ran.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    ran.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // A tool that failed without writing to standard error still gets a message, so callers can
    // show why it failed.
    if (!ran.ok && ran.err.isEmpty())
        ran.err = tool + QStringLiteral(": exit code %1").arg(process.exitCode());
    return ran;
}

// A folder of `mode`, owned by `uid`/`gid` when they are given.
bool makeFolder(const QString& path, mode_t mode, uid_t uid = uid_t(-1), gid_t gid = gid_t(-1))
{
    // mkpath also succeeds on a folder that already exists. The mode is set explicitly afterwards,
    // so the process umask does not decide it. chown is tried only when a uid is given.
    if (!QDir().mkpath(path))
        return false;
    const QByteArray native = QFile::encodeName(path);
    if (uid != uid_t(-1) && ::chown(native.constData(), uid, gid) != 0)
        return false;
    return ::chmod(native.constData(), mode) == 0;
}

// The file in `folder` whose name matches `pattern`, or empty.
QString findEntry(const QString& folder, const QString& pattern, const QString& notEnding = {})
{
    // QDir::System is needed so that sockets are listed, not only regular files. notEnding lets
    // "wayland-1" be found while "wayland-1.lock" beside it is skipped.
    const QStringList names = QDir(folder).entryList({pattern}, QDir::System | QDir::Files | QDir::Hidden);
    for (const QString& name : names)
        if (notEnding.isEmpty() || !name.endsWith(notEnding))
            return QDir(folder).filePath(name);
    return {};
}

// Polls done() every 50 ms. A condition that is already true returns at once, even with a zero
// timeout. False comes back only once the deadline has passed with done() still false. The thread
// sleeps between checks, so no events are processed here.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50); // the next look: sway is another process, which tells nothing
    }
    return true;
}

QString sizeText(QSize size)
{
    // For example QSize(1280, 720) gives "1280x720", the form used in sway's "output ...
    // resolution" lines.
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

} // namespace

QString SwayRig::unavailableReason()
{
    QStringList missing;
    for (const char* tool : {"sway", "swaymsg", "grim"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing << QString::fromLatin1(tool);
    // setpriv is needed only as root, where launch() uses it to drop to another user.
    if (::geteuid() == 0 && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        missing << QStringLiteral("setpriv");
    return missing.isEmpty() ? QString() : QStringLiteral("not installed: ") + missing.join(QStringLiteral(", "));
}

SwayRig::SwayRig(Options options)
{
    // After a failed start, both compositors are ended so that no half-started processes outlive
    // the rig. m_error keeps the reason, and ok() reports false.
    m_error = start(options);
    if (!m_error.isEmpty()) {
        m_sway.end();
        m_host.end();
    }
}

// Leaves both Sway processes null, so end() in the destructor does nothing and a joined compositor
// is not stopped.
SwayRig::SwayRig(Joined)
{}

SwayRig::~SwayRig()
{
    // The nested compositor is ended before the host, because it is a client of the host.
    m_sway.end();
    m_host.end();
}

std::unique_ptr<SwayRig> SwayRig::fromEnvironment()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString display = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
    const QString socket = environment.value(QStringLiteral("SWAYSOCK"));
    // Only a compositor of the rig's own: never the user's session.
    if (display.isEmpty() || socket.isEmpty() || !environment.contains(QStringLiteral("MURALIS_SWAY_SHARED")))
        return nullptr;
    std::unique_ptr<SwayRig> rig(new SwayRig(Joined{}));
    // A relative name such as "wayland-1" is resolved against XDG_RUNTIME_DIR, giving the same
    // absolute form that the rig's own compositors have.
    rig->m_sway.waylandDisplay = QDir::isAbsolutePath(display)
        ? display
        : QDir(environment.value(QStringLiteral("XDG_RUNTIME_DIR"))).filePath(display);
    rig->m_sway.swaySocket = socket;
    rig->m_sharedFolder = environment.value(QStringLiteral("MURALIS_SWAY_SHARED"));
    return rig;
}

QString SwayRig::start(const Options& options)
{
    if (const QString missing = unavailableReason(); !missing.isEmpty())
        return missing;
    // QTemporaryDir replaces the XXXXXX with a unique suffix and removes the whole tree when m_dir
    // is destroyed, logs and configs included.
    m_dir = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("muralis-sway-XXXXXX")));
    if (!m_dir->isValid())
        return QStringLiteral("no temporary folder: ") + m_dir->errorString();

    // As root, the compositor runs as "nobody": it may pass through the rig's folder
    // and owns its home and runtime folders; nothing else of the rig is its.
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        // When "nobody" is not in the user database, fixed ids are used instead.
        m_uid = nobody ? nobody->pw_uid : 65534;
        m_gid = nobody ? nobody->pw_gid : 65534;
    }
    const QDir dir(m_dir->path());
    m_sharedFolder = dir.filePath(QStringLiteral("shared"));
    m_clientRuntime = dir.filePath(QStringLiteral("client-runtime"));
    // With 0711, other users can pass through the rig's folder but not list it. The shared folder
    // is readable by all, and the client runtime stays private to the test process's user.
    if (!makeFolder(dir.path(), 0711) || !makeFolder(m_sharedFolder, 0755) || !makeFolder(m_clientRuntime, 0700))
        return QStringLiteral("cannot prepare the compositor's folders in ") + dir.path();

    // At least one output is started, even when options.outputs is zero or negative.
    const int outputs = qMax(1, options.outputs);
    QProcessEnvironment environment;
    // A fresh environment rather than the caller's, so sway does not inherit the caller's
    // WAYLAND_DISPLAY or SWAYSOCK. Only PATH is taken over, with a fallback when it is unset.
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    QString config = QStringLiteral("xwayland disable\n");
    if (options.compositorBackground)
        config += QStringLiteral("output * bg #%1 solid_color\n").arg(kBackground, 6, 16, QLatin1Char('0'));
    else
        config += QStringLiteral("swaybg_command -\n");

    m_nested = options.removableOutputs;
    if (m_nested) {
        // The host shows each output of the nested compositor as a floating window
        // of the output's size, side by side, so that each is drawn.
        QProcessEnvironment hostEnvironment = environment;
        hostEnvironment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        hostEnvironment.insert(QStringLiteral("WLR_HEADLESS_OUTPUTS"), QStringLiteral("1"));
        // The host output is wide enough for the nested outputs plus four spare slots for
        // addOutput(), capped at 16384. For example, 1280x720 with 2 outputs gives 7680x1440.
        const QSize hostSize(qMin(16384, options.size.width() * (outputs + 4)), options.size.height() * 2);
        const QString hostConfig = QStringLiteral("xwayland disable\n"
                                                  "output * resolution %1\n"
                                                  "default_border none\n"
                                                  "default_floating_border none\n"
                                                  "for_window [app_id=\"wlroots\"] floating enable, resize set %2 %3\n")
                                       .arg(sizeText(hostSize))
                                       .arg(options.size.width())
                                       .arg(options.size.height());
        // The host has to be up first, because the nested sway connects to the host's
        // WAYLAND_DISPLAY.
        if (const QString error = launch(m_host, QStringLiteral("host"), hostConfig, hostEnvironment); !error.isEmpty())
            return error;
        environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("wayland"));
        // With the wayland backend, each nested output is a window on the host, which hostWindow()
        // later finds by app_id and title.
        environment.insert(QStringLiteral("WLR_WL_OUTPUTS"), QString::number(outputs));
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_host.waylandDisplay);
    } else {
        environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        environment.insert(QStringLiteral("WLR_HEADLESS_OUTPUTS"), QString::number(outputs));
        // Resolution is set only for headless outputs. Nested outputs take their size from their
        // host windows through placeHostWindows().
        config += QStringLiteral("output * resolution %1\n").arg(sizeText(options.size));
    }
    config += options.extraConfig + QLatin1Char('\n');
    if (const QString error = launch(m_sway, QStringLiteral("sway"), config, environment); !error.isEmpty())
        return error;
    // Each poll runs swaymsg. The wait ends once at least the requested number of outputs are
    // active.
    if (!waitFor([&] { return m_sway.outputs().size() >= outputs; }, 10000))
        return QStringLiteral("sway's outputs did not come up:\n") + m_sway.logTail();
    if (m_nested && !placeHostWindows(options.size))
        return QStringLiteral("sway's outputs did not take their size:\n") + m_sway.logTail();
    return {};
}

// The environment is taken by value, so the HOME and XDG_RUNTIME_DIR added here stay out of the
// caller's copy.
QString SwayRig::launch(Sway& sway, const QString& name, const QString& config, QProcessEnvironment environment) const
{
    const QDir dir(m_dir->path());
    const QString runtime = dir.filePath(name + QStringLiteral("-runtime"));
    const QString home = dir.filePath(name + QStringLiteral("-home"));
    // The runtime and home folders belong to m_uid when run as root, so that sway running as that
    // user can create its sockets there.
    if (!makeFolder(runtime, 0700, m_uid, m_gid) || !makeFolder(home, 0700, m_uid, m_gid))
        return QStringLiteral("cannot prepare the compositor's folders in ") + dir.path();
    const QString configPath = dir.filePath(name + QStringLiteral(".config"));
    QFile configFile(configPath);
    if (!configFile.open(QIODevice::WriteOnly) || configFile.write(config.toUtf8()) < 0)
        return QStringLiteral("cannot write ") + configPath;
    configFile.close();
    // The config is readable by every user, since sway may run under another uid than the one that
    // wrote it.
    configFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    sway.logPath = dir.filePath(name + QStringLiteral(".log"));
    sway.process = std::make_unique<QProcess>();
    QProcess& process = *sway.process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home);
    process.setStandardOutputFile(sway.logPath);
    // Standard output and standard error share one log file, stderr appended, and logTail() reads
    // it back for error messages.
    process.setStandardErrorFile(sway.logPath, QIODevice::Append);
    const QStringList swayArguments{QStringLiteral("sway"), QStringLiteral("-c"), configPath};
    // The compositor ends with the test process, even one that crashed.
    if (m_uid != uint(-1)) {
        // m_uid is set only when running as root. setpriv then switches to m_uid and m_gid and
        // clears supplementary groups before running sway.
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--pdeathsig=TERM"), QStringLiteral("--reuid=%1").arg(m_uid),
                                  QStringLiteral("--regid=%1").arg(m_gid), QStringLiteral("--clear-groups"),
                                  QStringLiteral("--")}
                          + swayArguments);
    } else {
        // The modifier runs in the child after fork and before exec, so the death signal is tied
        // to this test process.
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process.start(swayArguments.first(), swayArguments.mid(1));
    }
    if (!process.waitForStarted(5000))
        return QStringLiteral("sway did not start: ") + process.errorString();

    const bool up = waitFor(
        [&] {
            // An exited sway ends the poll early, so a crash fails fast; the state is checked
            // again below to tell this apart from success.
            if (process.state() == QProcess::NotRunning)
                return true;
            sway.waylandDisplay = findEntry(runtime, QStringLiteral("wayland-*"), QStringLiteral(".lock"));
            sway.swaySocket = findEntry(runtime, QStringLiteral("sway-ipc.*.sock"));
            // The socket files can exist before sway accepts requests, so readiness also requires
            // a get_version answer that is a JSON object.
            return !sway.waylandDisplay.isEmpty() && !sway.swaySocket.isEmpty()
                && sway.query(QStringLiteral("get_version")).isObject();
        },
        15000);
    if (!up || process.state() == QProcess::NotRunning)
        return QStringLiteral("sway did not come up:\n") + sway.logTail();
    return {};
}

QString SwayRig::hostWindow(const QString& output)
{
    // For output "WL-2" this gives [app_id="wlroots" title="^wlroots - WL-2$"]; the anchors stop
    // "WL-1" from also matching "WL-10".
    return QStringLiteral("[app_id=\"wlroots\" title=\"^wlroots - %1$\"]").arg(output);
}

// Retries the host command for up to 5 s until the host reports no error, for example while the
// criteria still match no window.
bool SwayRig::onHostWindow(const QString& output, const QString& text) const
{
    // The nested output may come up a moment before its window is in the host's tree.
    return waitFor([&] { return m_host.command(hostWindow(output) + QLatin1Char(' ') + text).isEmpty(); }, 5000);
}

bool SwayRig::placeHostWindows(QSize size)
{
    // Places the windows left to right in the compositor's order: at 1280 wide, WL-1 goes to x=0
    // and WL-2 to x=1280.
    int x = 0;
    for (const QString& output : m_sway.outputs()) {
        if (!onHostWindow(output, QStringLiteral("move absolute position %1 0").arg(x)) || !resize(output, size))
            return false;
        x += size.width();
    }
    return true;
}

void SwayRig::Sway::end()
{
    // Does nothing for a joined rig, which has no process, or for a compositor that has already
    // exited.
    if (!process || process->state() == QProcess::NotRunning)
        return;
    // First asks sway to exit over IPC, then sends TERM after 5 s and KILL after 3 s more.
    command(QStringLiteral("exit"));
    if (!process->waitForFinished(5000)) {
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
}

QString SwayRig::Sway::logTail() const
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // Returns only the last 4000 bytes of the log, or nothing when it cannot be opened.
    return QString::fromUtf8(log.readAll().right(4000));
}

QProcessEnvironment SwayRig::clientEnvironment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("WAYLAND_DISPLAY"), m_sway.waylandDisplay);
    base.insert(QStringLiteral("SWAYSOCK"), m_sway.swaySocket);
    if (!m_sharedFolder.isEmpty())
        base.insert(QStringLiteral("MURALIS_SWAY_SHARED"), m_sharedFolder);
    // XDG_RUNTIME_DIR is filled only where base has none, and never for a joined rig, which has no
    // m_clientRuntime.
    if (base.value(QStringLiteral("XDG_RUNTIME_DIR")).isEmpty() && !m_clientRuntime.isEmpty())
        base.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_clientRuntime);
    return base;
}

void SwayRig::exportEnvironment() const
{
    const QProcessEnvironment mine = clientEnvironment();
    // Only connections opened after this call see the new values.
    for (const QString& name : mine.keys())
        qputenv(name.toLocal8Bit().constData(), mine.value(name).toLocal8Bit());
}

QString SwayRig::Sway::command(const QString& text) const
{
    // "--" ends swaymsg's options, so command text starting with '-' is not read as one. -r asks
    // for raw JSON.
    const Ran ran = runTool(QStringLiteral("swaymsg"),
                            {QStringLiteral("-s"), swaySocket, QStringLiteral("-r"), QStringLiteral("--"), text},
                            QProcessEnvironment::systemEnvironment());
    const QJsonArray answers = QJsonDocument::fromJson(ran.out).array();
    // Without a JSON array, the tool's error or a fixed message is returned, so a non-empty result
    // always means failure. Otherwise each answer whose success is not true adds its error, or
    // "failed" when it has none, and these are joined with "; ".
    if (answers.isEmpty())
        return ran.err.isEmpty() ? QStringLiteral("no answer from sway") : ran.err;
    QStringList errors;
    for (const QJsonValue& answer : answers)
        if (!answer.toObject().value(QStringLiteral("success")).toBool())
            errors << answer.toObject().value(QStringLiteral("error")).toString(QStringLiteral("failed"));
    return errors.join(QStringLiteral("; "));
}

QJsonValue SwayRig::Sway::query(const QString& type) const
{
    const Ran ran = runTool(QStringLiteral("swaymsg"),
                            {QStringLiteral("-s"), swaySocket, QStringLiteral("-r"), QStringLiteral("-t"), type},
                            QProcessEnvironment::systemEnvironment());
    const QJsonDocument document = QJsonDocument::fromJson(ran.out);
    // Output that is neither an array nor an object gives a null value, whose toArray() is empty,
    // so callers then see no outputs.
    if (document.isArray())
        return document.array();
    if (document.isObject())
        return document.object();
    return {};
}

QStringList SwayRig::Sway::outputs() const
{
    QStringList names;
    // Outputs that are not active are left out.
    for (const QJsonValue& output : query(QStringLiteral("get_outputs")).toArray())
        if (output.toObject().value(QStringLiteral("active")).toBool())
            names << output.toObject().value(QStringLiteral("name")).toString();
    return names;
}

QString SwayRig::command(const QString& text) const
{
    return m_sway.command(text);
}

QJsonValue SwayRig::query(const QString& type) const
{
    return m_sway.query(type);
}

QStringList SwayRig::outputs() const
{
    return m_sway.outputs();
}

QString SwayRig::addOutput(QSize size)
{
    // Names are taken before creating, inactive outputs included, so only a name that was absent
    // before counts as the added one.
    QStringList all;
    for (const QJsonValue& output : query(QStringLiteral("get_outputs")).toArray())
        all << output.toObject().value(QStringLiteral("name")).toString();
    if (!command(QStringLiteral("create_output")).isEmpty())
        return {};
    QString added;
    // The wait's own result is ignored; whether a name was found decides below.
    waitFor(
        [&] {
            for (const QString& name : outputs())
                if (!all.contains(name))
                    added = name;
            return !added.isEmpty();
        },
        5000);
    if (added.isEmpty())
        return {};
    if (m_nested) {
        // Beside the others, so that it is drawn: the host's output has room for a few more.
        int right = 0;
        // The new window goes to the right of all other outputs: with two outputs 1280 wide, it is
        // placed at x=2560.
        for (const QJsonValue& value : query(QStringLiteral("get_outputs")).toArray())
            if (value.toObject().value(QStringLiteral("name")).toString() != added)
                right
                    += value.toObject().value(QStringLiteral("rect")).toObject().value(QStringLiteral("width")).toInt();
        if (!onHostWindow(added, QStringLiteral("move absolute position %1 0").arg(right)))
            return {};
    }
    if (!resize(added, size))
        return {};
    return added;
}

bool SwayRig::resize(const QString& output, QSize size)
{
    // Compares the named output's rect with size; false when that output is not listed.
    const auto hasSize = [&] {
        for (const QJsonValue& value : query(QStringLiteral("get_outputs")).toArray()) {
            const QJsonObject o = value.toObject();
            const QJsonObject rect = o.value(QStringLiteral("rect")).toObject();
            if (o.value(QStringLiteral("name")).toString() == output)
                return rect.value(QStringLiteral("width")).toInt() == size.width()
                    && rect.value(QStringLiteral("height")).toInt() == size.height();
        }
        return false;
    };
    // Headless: set the resolution by command, then wait up to 5 s for get_outputs to show it.
    if (!m_nested)
        return command(QStringLiteral("output %1 resolution %2").arg(output, sizeText(size))).isEmpty()
            && waitFor(hasSize, 5000);
    // A window that has just come up may yet take the size of the host's rule for
    // new windows: ask again until the nested output has the size.
    const QString resizeWindow = QStringLiteral("resize set %1 %2").arg(size.width()).arg(size.height());
    return waitFor(
        [&] {
            // The resize is sent again on every poll, because the host's rule for new windows may
            // override an earlier one.
            if (!m_host.command(hostWindow(output) + QLatin1Char(' ') + resizeWindow).isEmpty())
                return false;
            QThread::msleep(50); // the host compositor, another process, resizes in its own time
            return hasSize();
        },
        5000);
}

bool SwayRig::removeOutput(const QString& output)
{
    // Works only nested; a headless rig always gets false. Killing the host window unplugs the
    // nested output, and the wait ends when outputs() no longer lists it.
    if (!m_nested || !onHostWindow(output, QStringLiteral("kill")))
        return false;
    return waitFor([&] { return !outputs().contains(output); }, 5000);
}

QImage SwayRig::grab(const QString& output) const
{
    // grim runs with the client environment so that it reaches this rig's compositor. "-" sends
    // the PPM picture to standard output, which QImage decodes.
    const Ran ran
        = runTool(QStringLiteral("grim"),
                  {QStringLiteral("-o"), output, QStringLiteral("-t"), QStringLiteral("ppm"), QStringLiteral("-")},
                  clientEnvironment());
    if (!ran.ok)
        return {};
    return QImage::fromData(ran.out, "PPM");
}

} // namespace muralis::test
