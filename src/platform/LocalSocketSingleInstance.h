#pragma once

#include "platform/SingleInstance.h"

#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

class QLocalServer;

namespace muralis {

// The running copy holds a lock on the file "<name>.running" in the user's runtime
// folder (private to the user) for as long as it runs; the system lets go of it
// when the copy ends, crashed or not. A start that finds that lock held finds the
// name held. The running copy also listens on the local socket "<name>" beside it,
// where another start asks it to show itself, and answers that it does: a copy
// that takes the connection but never answers (stopped, or hung) is not running
// as far as the other start can tell. A socket file that nobody listens on
// any more, left by a copy that crashed, is removed when the name is claimed; a
// folder standing in the socket's place is moved aside as
// "<name>.in-the-way-<time>". Claims are taken one at a time under a lock file
// beside the socket, which a crashed claimant does not leave locked either.
//
// The request is a line "activate"; the launcher's token goes before it, a line
// "activation-token <token>" and a line "startup-id <id>" (UTF-8), which a copy that
// knows nothing of them passes over. A line "quit" asks the copy to end; it answers
// "quitting" before it does.
class LocalSocketSingleInstance final : public SingleInstance {
    Q_OBJECT
public:
    // The socket "<name>" in `folder`; the user's runtime folder when `folder` is empty.
    // How long a start waits for the running copy's answer.
    static constexpr std::chrono::milliseconds AnswerTimeout{5000};

    explicit LocalSocketSingleInstance(const QString& name, const QString& folder = {}, QObject* parent = nullptr);
    ~LocalSocketSingleInstance() override;

    void setAnswerTimeout(std::chrono::milliseconds timeout) { m_answerTimeout = timeout; }

    bool claim() override;
    bool activateRunningCopy(const LaunchToken& token) override;
    bool quitRunningCopy() override;

    QString socketPath() const { return m_path; }

private:
    // Sends `request` to the running copy and waits for the line `answer`.
    bool ask(const QByteArray& request, const QByteArray& answer) const;
    bool runningCopyAnswers() const;
    // Takes the lock of the running copy; nothing when the file cannot be used.
    std::optional<bool> takeRunningLock();
    void moveObstacleAside() const;
    bool listen();
    void onConnection();

    QString m_path;
    int m_runningLock = -1; // the open, locked "<name>.running" while this copy holds the name
    QPointer<QLocalServer> m_server;
    std::chrono::milliseconds m_answerTimeout = AnswerTimeout;
};

} // namespace muralis
