#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QObject>
#include <QString>

#include <variant>

namespace muralis {

// sway's IPC: the i3 protocol over the socket named by SWAYSOCK. A message goes out
// as the magic "i3-ipc", its payload's length and its type (host byte order) and
// the payload; sway answers in the same framing, with JSON.
namespace SwayIpc {

enum Message : quint32 {
    runCommand = 0,
    getWorkspaces = 1,
    subscribe = 2,
    getOutputs = 3,
    getTree = 4,
};
constexpr int DefaultTimeoutMs = 3000;

// One message of `type` and sway's answer, or the error. Waits for it (at most
// `timeoutMs` for each step); any thread.
std::variant<QJsonDocument, QString> exchange(const QString& socketPath, quint32 type, const QByteArray& payload,
                                              int timeoutMs = DefaultTimeoutMs);

// A running subscription to sway's events on a connection of its own: `event`
// for each one sway sends, `ended` when the connection is lost or sway refused the
// subscription. Main thread.
class Subscription final : public QObject {
    Q_OBJECT
public:
    // Subscribes to the events named in `events` ("window", "workspace").
    Subscription(const QString& socketPath, const QStringList& events, QObject* parent = nullptr);

    // Connected and subscribed, as far as is known.
    bool isActive() const { return m_active; }

signals:
    // sway took the subscription: events from now on come.
    void subscribed();
    void event(quint32 type, const QJsonDocument& payload);
    void ended();

private:
    void readMessages();
    void end();

    QLocalSocket m_socket;
    QByteArray m_buffer;
    bool m_active = false;
    bool m_subscribed = false;
};

} // namespace SwayIpc

} // namespace muralis
