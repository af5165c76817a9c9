#include "platform/LocalSocketSingleInstance.h"
#include "base/LogCategories.h"
#include "base/QuotedFileName.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace muralis {

namespace {
// How long a start waits for the running copy's socket and the claim lock.
constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 2000;
constexpr int kLockTimeoutMs = 5000;
// The one request another start sends, and the running copy's answer to it.
constexpr char kActivateRequest[] = "activate\n";
constexpr char kShownAnswer[] = "shown\n";
constexpr qint64 kShownAnswerSize = sizeof(kShownAnswer) - 1;
// The request to end, and the answer the copy gives before it does.
constexpr char kQuitRequest[] = "quit\n";
constexpr char kQuittingAnswer[] = "quitting\n";
// The lines that carry the launcher's token before the request.
constexpr char kActivationTokenLine[] = "activation-token ";
constexpr char kStartupIdLine[] = "startup-id ";
// The longest line a peer may send: a token's line, in UTF-8 (at most three bytes a character).
constexpr qint64 kMaximumLineSize = sizeof(kActivationTokenLine) + 3 * LaunchToken::MaximumLength + 1;

// The token a line "<prefix><token>\n" carries, checked; nothing when the line is another.
std::optional<QString> tokenOfLine(const QByteArray& line, const char* prefix)
{
    if (!line.startsWith(prefix) || !line.endsWith('\n'))
        return std::nullopt;
    const QByteArray token = line.mid(qsizetype(std::strlen(prefix))).chopped(1);
    return LaunchToken::checked(QString::fromUtf8(token));
}
} // namespace

LocalSocketSingleInstance::LocalSocketSingleInstance(const QString& name, const QString& folder, QObject* parent)
    : SingleInstance(parent)
    , m_path(QDir(folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : folder)
                 .filePath(name))
{}

LocalSocketSingleInstance::~LocalSocketSingleInstance()
{
    // Closing removes the socket file; the lock goes with its file's closing: the
    // next start finds the name free. The lock file itself stays, so that two
    // starts always lock the same file.
    if (m_server)
        m_server->close();
    if (m_runningLock >= 0)
        ::close(m_runningLock);
}

bool LocalSocketSingleInstance::runningCopyAnswers() const
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    return socket.waitForConnected(kConnectTimeoutMs);
}

std::optional<bool> LocalSocketSingleInstance::takeRunningLock()
{
    const QString path = m_path + QStringLiteral(".running");
    const int file
        = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (file < 0) {
        qCWarning(lcPlatform).noquote() << "Cannot open" << quotedFileName(path) << std::strerror(errno);
        return std::nullopt;
    }
    if (::flock(file, LOCK_EX | LOCK_NB) == 0) {
        m_runningLock = file;
        return true;
    }
    const int error = errno;
    ::close(file);
    if (error == EWOULDBLOCK)
        return false;
    qCWarning(lcPlatform).noquote() << "Cannot lock" << quotedFileName(path) << std::strerror(error);
    return std::nullopt;
}

void LocalSocketSingleInstance::moveObstacleAside() const
{
    const QFileInfo entry(m_path);
    if (!entry.isDir() || entry.isSymLink())
        return;
    const QString aside = m_path + QStringLiteral(".in-the-way-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    if (QDir().rename(m_path, aside))
        qCWarning(lcPlatform).noquote() << "A folder stood where the socket goes; moved aside as"
                                        << quotedFileName(aside);
    else
        qCWarning(lcPlatform).noquote() << "A folder stands where the socket goes and cannot be moved:"
                                        << quotedFileName(m_path);
}

bool LocalSocketSingleInstance::listen()
{
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_path)) {
        qCWarning(lcPlatform).noquote() << "Cannot listen on" << quotedFileName(m_path) << server->errorString()
                                        << "- a second start will not reach this copy";
        delete server;
        return false;
    }
    m_server = server;
    connect(server, &QLocalServer::newConnection, this, &LocalSocketSingleInstance::onConnection);
    return true;
}

bool LocalSocketSingleInstance::claim()
{
    if (m_server || m_runningLock >= 0)
        return true;
    // Two starts at once: the second waits until the first listens, then finds it.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockTimeoutMs))
        qCWarning(lcPlatform).noquote() << "The claim lock" << lock.error() << "is not free; going on";
    if (runningCopyAnswers())
        return false;
    // The lock alone tells, whatever became of the running copy's socket.
    const std::optional<bool> taken = takeRunningLock();
    if (taken == false)
        return false;
    if (!taken)
        qCWarning(lcPlatform).noquote() << "Going on without the lock: only the socket finds a running copy";
    // Nobody listens: what is left is the socket of a copy that ended without
    // closing it, or something else that has no business there.
    QLocalServer::removeServer(m_path);
    moveObstacleAside();
    listen();
    return true;
}

bool LocalSocketSingleInstance::activateRunningCopy(const LaunchToken& token)
{
    QByteArray request;
    if (const QString value = LaunchToken::checked(token.activationToken); !value.isEmpty())
        request += kActivationTokenLine + value.toUtf8() + '\n';
    if (const QString value = LaunchToken::checked(token.startupId); !value.isEmpty())
        request += kStartupIdLine + value.toUtf8() + '\n';
    request += kActivateRequest;
    return ask(request, kShownAnswer);
}

bool LocalSocketSingleInstance::quitRunningCopy()
{
    return ask(kQuitRequest, kQuittingAnswer);
}

bool LocalSocketSingleInstance::ask(const QByteArray& request, const QByteArray& answer) const
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    socket.write(request);
    if (!socket.waitForBytesWritten(kWriteTimeoutMs))
        return false;
    // A copy that is stopped or hangs still has its socket taken by the system: only
    // its answer tells that it runs and does what was asked.
    const QDeadlineTimer deadline(m_answerTimeout);
    while (!socket.canReadLine() && socket.bytesAvailable() <= answer.size()) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || !socket.waitForReadyRead(int(left))) {
            qCWarning(lcPlatform).noquote()
                << "The running copy took the request but did not answer within" << m_answerTimeout.count() << "ms";
            return false;
        }
    }
    const bool answered = socket.readLine(answer.size() + 1) == answer;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kWriteTimeoutMs);
    return answered;
}

void LocalSocketSingleInstance::onConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // What this peer said before its request.
        auto token = std::make_shared<LaunchToken>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, token] {
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine(kMaximumLineSize + 1);
                if (const auto value = tokenOfLine(line, kActivationTokenLine)) {
                    token->activationToken = *value;
                } else if (const auto id = tokenOfLine(line, kStartupIdLine)) {
                    token->startupId = *id;
                } else if (line == kActivateRequest) {
                    // Told first: the other start waits for this answer, not for the window.
                    socket->write(kShownAnswer, kShownAnswerSize);
                    socket->flush();
                    emit activationRequested(std::exchange(*token, {}));
                } else if (line == kQuitRequest) {
                    socket->write(kQuittingAnswer, qint64(sizeof(kQuittingAnswer) - 1));
                    socket->flush();
                    emit quitRequested();
                    return;
                }
            }
            // Nothing else is asked of this copy: a peer that says more is cut off.
            if (socket->bytesAvailable() > kMaximumLineSize)
                socket->abort();
        });
    }
}

} // namespace muralis
