#pragma once

// A message bus daemon of a test's own: stand-in system services and the code
// under test meet there, never on the user's session bus. The daemon ends with
// the object.

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryFile>

namespace muralis::test {

class PrivateSessionBus {
public:
    PrivateSessionBus() = default;
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
    ~PrivateSessionBus() { stop(); }

    static QString daemonPath() { return QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")); }

    // Starts the daemon and reads its address; false when it did not come up. The
    // daemon starts no service of the machine's own (the desktops' notification
    // services, for one): a name nobody on the bus owns stays unowned.
    bool start()
    {
        const QString daemon = daemonPath();
        if (daemon.isEmpty() || !m_config.open())
            return false;
        m_config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig>\n"
                       "  <type>session</type>\n"
                       "  <listen>unix:tmpdir=/tmp</listen>\n"
                       "  <auth>EXTERNAL</auth>\n"
                       "  <policy context=\"default\">\n"
                       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "    <allow eavesdrop=\"true\"/>\n"
                       "    <allow own=\"*\"/>\n"
                       "  </policy>\n"
                       "</busconfig>\n");
        m_config.close();
        m_daemon.start(daemon,
                       {QStringLiteral("--config-file=") + m_config.fileName(), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted())
            return false;
        const QDeadlineTimer deadline(StartTimeoutMs);
        while (!m_daemon.canReadLine() && !deadline.hasExpired())
            m_daemon.waitForReadyRead(int(deadline.remainingTime()));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        return !m_address.isEmpty();
    }

    void stop()
    {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }

    QString address() const { return m_address; }

    // A new connection to the bus, named `name` and a number of its own.
    QDBusConnection connect(const QString& name)
    {
        return QDBusConnection::connectToBus(m_address, name + QString::number(++m_connections));
    }

private:
    static constexpr int StartTimeoutMs = 5000;
    QTemporaryFile m_config;
    QProcess m_daemon;
    QString m_address;
    int m_connections = 0;
};

} // namespace muralis::test
