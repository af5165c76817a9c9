#include "support/SwayRig.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace muralis::test {
namespace {

struct Ran {
    bool ok = false;
    QByteArray out;
    QString err;
};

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
    if (!ran.ok && ran.err.isEmpty())
        ran.err = tool + QStringLiteral(": exit code %1").arg(process.exitCode());
    return ran;
}

// A folder of `mode`, owned by `uid`/`gid` when they are given.
bool makeFolder(const QString& path, mode_t mode, uid_t uid = uid_t(-1), gid_t gid = gid_t(-1))
{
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
    const QStringList names = QDir(folder).entryList({pattern}, QDir::System | QDir::Files | QDir::Hidden);
    for (const QString& name : names)
        if (notEnding.isEmpty() || !name.endsWith(notEnding))
            return QDir(folder).filePath(name);
    return {};
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

QString sizeText(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

} // namespace

QString SwayRig::unavailableReason()
{
    QStringList missing;
    for (const char* tool : {"sway", "swaymsg", "grim"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing << QString::fromLatin1(tool);
    if (::geteuid() == 0 && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        missing << QStringLiteral("setpriv");
    return missing.isEmpty() ? QString() : QStringLiteral("not installed: ") + missing.join(QStringLiteral(", "));
}

SwayRig::SwayRig(Options options)
{
    m_error = start(options);
    if (!m_error.isEmpty() && m_sway && m_sway->state() != QProcess::NotRunning) {
        m_sway->kill();
        m_sway->waitForFinished(3000);
    }
}

SwayRig::SwayRig(Joined) {}

std::unique_ptr<SwayRig> SwayRig::fromEnvironment()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString display = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
    const QString socket = environment.value(QStringLiteral("SWAYSOCK"));
    if (display.isEmpty() || socket.isEmpty())
        return nullptr;
    std::unique_ptr<SwayRig> rig(new SwayRig(Joined{}));
    rig->m_waylandDisplay = QDir::isAbsolutePath(display)
                                ? display
                                : QDir(environment.value(QStringLiteral("XDG_RUNTIME_DIR"))).filePath(display);
    rig->m_swaySocket = socket;
    rig->m_sharedFolder = environment.value(QStringLiteral("MURALIS_SWAY_SHARED"));
    return rig;
}

QString SwayRig::start(const Options& options)
{
    if (const QString missing = unavailableReason(); !missing.isEmpty())
        return missing;
    m_dir = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("muralis-sway-XXXXXX")));
    if (!m_dir->isValid())
        return QStringLiteral("no temporary folder: ") + m_dir->errorString();

    // As root, the compositor runs as "nobody": it may pass through the rig's folder
    // and owns its home and runtime folders; nothing else of the rig is its.
    const bool asRoot = ::geteuid() == 0;
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
    if (asRoot) {
        const passwd* nobody = ::getpwnam("nobody");
        uid = nobody ? nobody->pw_uid : 65534;
        gid = nobody ? nobody->pw_gid : 65534;
    }
    const QDir dir(m_dir->path());
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    const QString home = dir.filePath(QStringLiteral("home"));
    m_sharedFolder = dir.filePath(QStringLiteral("shared"));
    m_clientRuntime = dir.filePath(QStringLiteral("client-runtime"));
    if (!makeFolder(dir.path(), 0711) || !makeFolder(runtime, 0700, uid, gid) || !makeFolder(home, 0700, uid, gid)
        || !makeFolder(m_sharedFolder, 0755) || !makeFolder(m_clientRuntime, 0700))
        return QStringLiteral("cannot prepare the compositor's folders in ") + dir.path();

    const QString configPath = dir.filePath(QStringLiteral("config"));
    QString config = QStringLiteral("xwayland disable\n"
                                    "output * bg #%1 solid_color\n"
                                    "output * resolution %2\n")
                         .arg(kBackground, 6, 16, QLatin1Char('0'))
                         .arg(sizeText(options.size));
    config += options.extraConfig + QLatin1Char('\n');
    QFile configFile(configPath);
    if (!configFile.open(QIODevice::WriteOnly) || configFile.write(config.toUtf8()) < 0)
        return QStringLiteral("cannot write ") + configPath;
    configFile.close();
    configFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    environment.insert(QStringLiteral("WLR_HEADLESS_OUTPUTS"), QString::number(qMax(1, options.outputs)));

    m_logPath = dir.filePath(QStringLiteral("sway.log"));
    m_sway = std::make_unique<QProcess>();
    m_sway->setProcessEnvironment(environment);
    m_sway->setWorkingDirectory(home);
    m_sway->setStandardOutputFile(m_logPath);
    m_sway->setStandardErrorFile(m_logPath, QIODevice::Append);
    const QStringList swayArguments{QStringLiteral("sway"), QStringLiteral("-c"), configPath};
    if (asRoot)
        m_sway->start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid),
                                  QStringLiteral("--clear-groups"), QStringLiteral("--")}
                          + swayArguments);
    else
        m_sway->start(swayArguments.first(), swayArguments.mid(1));
    if (!m_sway->waitForStarted(5000))
        return QStringLiteral("sway did not start: ") + m_sway->errorString();

    const bool up = waitFor(
        [&] {
            if (m_sway->state() == QProcess::NotRunning)
                return true;
            m_waylandDisplay = findEntry(runtime, QStringLiteral("wayland-*"), QStringLiteral(".lock"));
            m_swaySocket = findEntry(runtime, QStringLiteral("sway-ipc.*.sock"));
            return !m_waylandDisplay.isEmpty() && !m_swaySocket.isEmpty();
        },
        15000);
    if (!up || m_sway->state() == QProcess::NotRunning)
        return QStringLiteral("sway did not come up:\n") + logTail();
    if (!waitFor([&] { return outputs().size() >= qMax(1, options.outputs); }, 10000))
        return QStringLiteral("sway's outputs did not come up:\n") + logTail();
    return {};
}

SwayRig::~SwayRig()
{
    if (!m_sway || m_sway->state() == QProcess::NotRunning)
        return;
    command(QStringLiteral("exit"));
    if (!m_sway->waitForFinished(5000)) {
        m_sway->terminate();
        if (!m_sway->waitForFinished(3000)) {
            m_sway->kill();
            m_sway->waitForFinished(3000);
        }
    }
}

QString SwayRig::logTail() const
{
    QFile log(m_logPath);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = log.readAll();
    return QString::fromUtf8(all.right(4000));
}

QProcessEnvironment SwayRig::clientEnvironment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay);
    base.insert(QStringLiteral("SWAYSOCK"), m_swaySocket);
    if (!m_sharedFolder.isEmpty())
        base.insert(QStringLiteral("MURALIS_SWAY_SHARED"), m_sharedFolder);
    if (base.value(QStringLiteral("XDG_RUNTIME_DIR")).isEmpty() && !m_clientRuntime.isEmpty())
        base.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_clientRuntime);
    return base;
}

void SwayRig::exportEnvironment() const
{
    const QProcessEnvironment mine = clientEnvironment();
    for (const QString& name : mine.keys())
        qputenv(name.toLocal8Bit().constData(), mine.value(name).toLocal8Bit());
}

QString SwayRig::command(const QString& text) const
{
    const Ran ran = runTool(QStringLiteral("swaymsg"),
                            {QStringLiteral("-s"), m_swaySocket, QStringLiteral("-r"), QStringLiteral("--"), text},
                            QProcessEnvironment::systemEnvironment());
    const QJsonArray answers = QJsonDocument::fromJson(ran.out).array();
    if (answers.isEmpty())
        return ran.err.isEmpty() ? QStringLiteral("no answer from sway") : ran.err;
    QStringList errors;
    for (const QJsonValue& answer : answers)
        if (!answer.toObject().value(QStringLiteral("success")).toBool())
            errors << answer.toObject().value(QStringLiteral("error")).toString(QStringLiteral("failed"));
    return errors.join(QStringLiteral("; "));
}

QJsonValue SwayRig::query(const QString& type) const
{
    const Ran ran = runTool(QStringLiteral("swaymsg"), {QStringLiteral("-s"), m_swaySocket, QStringLiteral("-r"),
                                                        QStringLiteral("-t"), type},
                            QProcessEnvironment::systemEnvironment());
    const QJsonDocument document = QJsonDocument::fromJson(ran.out);
    if (document.isArray())
        return document.array();
    if (document.isObject())
        return document.object();
    return {};
}

QStringList SwayRig::outputs() const
{
    QStringList names;
    for (const QJsonValue& output : query(QStringLiteral("get_outputs")).toArray())
        if (output.toObject().value(QStringLiteral("active")).toBool())
            names << output.toObject().value(QStringLiteral("name")).toString();
    return names;
}

QString SwayRig::addOutput(QSize size)
{
    QStringList all;
    for (const QJsonValue& output : query(QStringLiteral("get_outputs")).toArray())
        all << output.toObject().value(QStringLiteral("name")).toString();
    if (!command(QStringLiteral("create_output")).isEmpty())
        return {};
    QString added;
    waitFor(
        [&] {
            for (const QString& name : outputs())
                if (!all.contains(name))
                    added = name;
            return !added.isEmpty();
        },
        5000);
    if (!added.isEmpty() && !resize(added, size))
        return {};
    return added;
}

bool SwayRig::resize(const QString& output, QSize size)
{
    if (!command(QStringLiteral("output %1 resolution %2").arg(output, sizeText(size))).isEmpty())
        return false;
    return waitFor(
        [&] {
            for (const QJsonValue& value : query(QStringLiteral("get_outputs")).toArray()) {
                const QJsonObject o = value.toObject();
                const QJsonObject rect = o.value(QStringLiteral("rect")).toObject();
                if (o.value(QStringLiteral("name")).toString() == output)
                    return rect.value(QStringLiteral("width")).toInt() == size.width()
                           && rect.value(QStringLiteral("height")).toInt() == size.height();
            }
            return false;
        },
        5000);
}

QImage SwayRig::grab(const QString& output) const
{
    QProcessEnvironment environment = clientEnvironment();
    const Ran ran = runTool(QStringLiteral("grim"),
                            {QStringLiteral("-o"), output, QStringLiteral("-t"), QStringLiteral("ppm"), QStringLiteral("-")},
                            environment);
    if (!ran.ok)
        return {};
    return QImage::fromData(ran.out, "PPM");
}

} // namespace muralis::test
