/*
 * Speaks the i3 IPC framing used by sway over a local socket. frame builds the 14-byte header and
 * readHeader parses it. exchange opens its own connection, sends one message and blocks until the
 * whole answer has come. Subscription keeps a connection open on the event loop and sends its
 * subscribe request once connected. It buffers incoming bytes, splits them into messages, reports
 * the first reply as subscribed and later ones as events, and ends once on loss, error or refusal.
 */
#include "platform/SwayIpc.h"
#include "base/LogCategories.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>

#include <cstring>

namespace muralis::SwayIpc {
namespace {

const QByteArray kMagic = QByteArrayLiteral("i3-ipc");
// The header is 6 bytes of magic, then 4 bytes of length and 4 bytes of type.
constexpr int kHeaderSize = 14;
// An answer longer than 16 MiB (16 × 1,048,576 bytes) is treated as unknown.
constexpr int kMaxPayload = 16 << 20; // a tree of many windows stays far below
// Events carry this bit in their type.
constexpr quint32 kEventBit = 0x80000000u;

QByteArray frame(quint32 type, const QByteArray& payload)
{
    QByteArray message = kMagic;
    // Length and type are written in host byte order, as the protocol frames them.
    const quint32 header[2] = {quint32(payload.size()), type};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    message.append(payload);
    return message;
}

// The length and type of the message that `data` starts with, once its header is there.
bool readHeader(const QByteArray& data, quint32& length, quint32& type)
{
    if (data.size() < kHeaderSize)
        return false;
    // The magic is not checked here; the callers test startsWith(kMagic) themselves.
    memcpy(&length, data.constData() + kMagic.size(), sizeof length);
    memcpy(&type, data.constData() + kMagic.size() + sizeof length, sizeof type);
    return true;
}

} // namespace

std::variant<QJsonDocument, QString> exchange(const QString& socketPath, quint32 type, const QByteArray& payload,
                                              int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return QStringLiteral("cannot reach sway at %1: %2").arg(socketPath, socket.errorString());
    socket.write(frame(type, payload));
    if (!socket.waitForBytesWritten(timeoutMs))
        return QStringLiteral("cannot send to sway: ") + socket.errorString();

    QByteArray reply;
    qsizetype expected = kHeaderSize;
    // The loop first reads up to the header. Once the header is whole, expected grows to header
    // plus payload, and the loop then reads exactly the rest. For example, a length of 30 makes
    // expected 44.
    while (reply.size() < expected) {
        // Waits only when nothing is buffered. Each wait may take up to timeoutMs, so one slow
        // answer can use several of them.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(timeoutMs))
            return QStringLiteral("sway did not answer: ") + socket.errorString();
        reply += socket.read(expected - reply.size());
        quint32 length = 0, answerType = 0;
        if (expected == kHeaderSize && readHeader(reply, length, answerType)) {
            if (!reply.startsWith(kMagic) || length > quint32(kMaxPayload))
                return QStringLiteral("sway answered in an unknown way");
            expected = kHeaderSize + qsizetype(length);
        }
    }
    const QJsonDocument answer = QJsonDocument::fromJson(reply.mid(kHeaderSize));
    if (answer.isNull())
        return QStringLiteral("sway answered in an unknown way");
    return answer;
}

Subscription::Subscription(const QString& socketPath, const QStringList& events, QObject* parent) : QObject(parent)
{
    connect(&m_socket, &QLocalSocket::readyRead, this, &Subscription::readMessages);
    connect(&m_socket, &QLocalSocket::disconnected, this, &Subscription::end);
    connect(&m_socket, &QLocalSocket::errorOccurred, this, &Subscription::end);
    const QByteArray request
        = frame(subscribe, QJsonDocument(QJsonArray::fromStringList(events)).toJson(QJsonDocument::Compact));
    connect(&m_socket, &QLocalSocket::connected, this, [this, request] { m_socket.write(request); });
    // Set before connecting, because end() acts only while active and so emits ended at most once.
    m_active = true;
    m_socket.connectToServer(socketPath);
}

void Subscription::end()
{
    // Both disconnected and errorOccurred lead here, and only the first of them emits ended.
    if (!m_active)
        return;
    m_active = false;
    emit ended();
}

void Subscription::readMessages()
{
    m_buffer += m_socket.readAll();
    quint32 length = 0, type = 0;
    // One read can hold several messages, and one message can span reads. The loop takes whole
    // messages off the front of the buffer and leaves a partial one for the next readyRead.
    while (readHeader(m_buffer, length, type)) {
        if (!m_buffer.startsWith(kMagic) || length > quint32(kMaxPayload)) {
            qCWarning(lcWayland).noquote() << "sway sent something unknown on the event connection";
            m_socket.abort();
            end();
            return;
        }
        if (m_buffer.size() < kHeaderSize + qsizetype(length))
            return;
        const QJsonDocument payload = QJsonDocument::fromJson(m_buffer.mid(kHeaderSize, length));
        m_buffer.remove(0, kHeaderSize + qsizetype(length));
        if (!(type & kEventBit)) {
            // The answer to the subscription itself.
            m_subscribed = payload.object().value(QStringLiteral("success")).toBool();
            if (!m_subscribed) {
                qCWarning(lcWayland).noquote() << "sway refused the subscription to its events";
                end();
                return;
            }
            emit subscribed();
            continue;
        }
        // The event bit is stripped, so listeners see the event's own number.
        emit event(type & ~kEventBit, payload);
    }
}

} // namespace muralis::SwayIpc
