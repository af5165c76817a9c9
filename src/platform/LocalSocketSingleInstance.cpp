#include "platform/LocalSocketSingleInstance.h"

#include <QDebug>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace muralis {

namespace {
constexpr auto kLogPrefix = "[SingleInstance]";
// How long a start waits for the running copy's socket and the claim lock.
constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 2000;
constexpr int kLockTimeoutMs = 5000;
// The one request another start sends.
constexpr char kActivateRequest[] = "activate\n";
constexpr qint64 kActivateRequestSize = sizeof(kActivateRequest) - 1;
} // namespace

LocalSocketSingleInstance::LocalSocketSingleInstance(const QString& name, const QString& folder, QObject* parent)
    : SingleInstance(parent)
    , m_path(QDir(folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : folder)
                 .filePath(name))
{}

LocalSocketSingleInstance::~LocalSocketSingleInstance()
{
    // Closing removes the socket file: the next start finds the name free.
    if (m_server)
        m_server->close();
}

bool LocalSocketSingleInstance::runningCopyAnswers() const
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    return socket.waitForConnected(kConnectTimeoutMs);
}

bool LocalSocketSingleInstance::claim()
{
    if (m_server)
        return true;
    // Two starts at once: the second waits until the first listens, then finds it.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockTimeoutMs))
        qWarning().noquote() << kLogPrefix << "The claim lock" << lock.error() << "is not free; going on";
    if (runningCopyAnswers())
        return false;
    // Nobody listens: what is left is the socket of a copy that ended without closing it.
    QLocalServer::removeServer(m_path);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_path)) {
        qWarning().noquote() << kLogPrefix << "Cannot listen on" << m_path << server->errorString()
                             << "- a second start will not find this copy";
        delete server;
        return true;
    }
    m_server = server;
    connect(server, &QLocalServer::newConnection, this, &LocalSocketSingleInstance::onConnection);
    return true;
}

bool LocalSocketSingleInstance::activateRunningCopy()
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    socket.write(kActivateRequest, kActivateRequestSize);
    if (!socket.waitForBytesWritten(kWriteTimeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kWriteTimeoutMs);
    return true;
}

void LocalSocketSingleInstance::onConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine() == kActivateRequest)
                    emit activationRequested();
            }
            // Nothing else is asked of this copy: a peer that says more is cut off.
            if (socket->bytesAvailable() > kActivateRequestSize)
                socket->abort();
        });
    }
}

} // namespace muralis
