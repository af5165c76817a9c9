#pragma once

#include "platform/SingleInstance.h"

#include <QPointer>
#include <QString>

class QLocalServer;

namespace muralis {

// The running copy listens on a local socket in the user's runtime folder (private
// to the user); a start that can connect to it finds the name held. A socket file
// that nobody listens on any more, left by a copy that crashed, is removed when the
// name is claimed. Claims are taken one at a time under a lock file beside the
// socket, which a crashed claimant does not leave locked either.
class LocalSocketSingleInstance final : public SingleInstance {
    Q_OBJECT
public:
    // The socket "<name>" in `folder`; the user's runtime folder when `folder` is empty.
    explicit LocalSocketSingleInstance(const QString& name, const QString& folder = {}, QObject* parent = nullptr);
    ~LocalSocketSingleInstance() override;

    bool claim() override;
    bool activateRunningCopy() override;

    QString socketPath() const { return m_path; }

private:
    bool runningCopyAnswers() const;
    void onConnection();

    QString m_path;
    QPointer<QLocalServer> m_server;
};

} // namespace muralis
