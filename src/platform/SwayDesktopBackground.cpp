#include "platform/SwayDesktopBackground.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

#include <cstring>

namespace muralis {
namespace {

// The i3 IPC framing sway speaks: magic, payload length and type (host byte order).
const QByteArray kMagic = QByteArrayLiteral("i3-ipc");
constexpr quint32 kRunCommand = 0;
constexpr int kHeaderSize = 14;
constexpr int kTimeoutMs = 3000;
constexpr int kMaxReply = 1 << 20;

bool isPlainCharacter(QChar c)
{
    if (c.unicode() >= 0x80)
        return true; // sway and its expansion split on ASCII only
    return c.isLetterOrNumber() || QStringLiteral("/._-+@%:=").contains(c);
}

} // namespace

std::optional<QString> SwayDesktopBackground::commandWord(const QString& text)
{
    QString word;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
        if (!isPlainCharacter(c))
            word += QLatin1Char('\\');
        word += c;
    }
    return word;
}

std::optional<QString> SwayDesktopBackground::runCommand(const QString& socketPath, const QByteArray& command)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kTimeoutMs))
        return QStringLiteral("cannot reach sway at %1: %2").arg(socketPath, socket.errorString());
    QByteArray message = kMagic;
    quint32 header[2] = {quint32(command.size()), kRunCommand};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    message.append(command);
    socket.write(message);
    if (!socket.waitForBytesWritten(kTimeoutMs))
        return QStringLiteral("cannot send to sway: ") + socket.errorString();

    QByteArray reply;
    qsizetype expected = kHeaderSize;
    while (reply.size() < expected) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(kTimeoutMs))
            return QStringLiteral("sway did not answer: ") + socket.errorString();
        reply += socket.read(expected - reply.size());
        if (expected == kHeaderSize && reply.size() == kHeaderSize) {
            if (!reply.startsWith(kMagic))
                return QStringLiteral("sway answered in an unknown way");
            quint32 length = 0;
            memcpy(&length, reply.constData() + kMagic.size(), sizeof length);
            if (length > quint32(kMaxReply))
                return QStringLiteral("sway answered in an unknown way");
            expected = kHeaderSize + qsizetype(length);
        }
    }
    // One result per command: [{"success": true}] or [{"success": false, "error": "..."}].
    const QJsonArray results = QJsonDocument::fromJson(reply.mid(kHeaderSize)).array();
    if (results.isEmpty())
        return QStringLiteral("sway answered in an unknown way");
    for (const QJsonValue& result : results) {
        const QJsonObject o = result.toObject();
        if (!o.value(QStringLiteral("success")).toBool())
            return QStringLiteral("sway: ") + o.value(QStringLiteral("error")).toString(QStringLiteral("failed"));
    }
    return std::nullopt;
}

std::optional<QString> SwayDesktopBackground::setImage(const QString& path, const Displays::Screen& screen)
{
    if (screen.outputName.isEmpty())
        return QStringLiteral("the screen has no output name for sway");
    const QFileInfo file(path);
    // sway answers success for a file it cannot open and only logs it.
    if (!file.isFile() || !file.isReadable())
        return QStringLiteral("cannot read %1").arg(path);
    const std::optional<QString> output = commandWord(screen.outputName);
    const std::optional<QString> image = commandWord(file.absoluteFilePath());
    if (!output || !image)
        return QStringLiteral("sway cannot be given a file name with a line break or control character: %1")
            .arg(file.absoluteFilePath());
    return runCommand(m_socketPath, QStringLiteral("output %1 bg %2 fill").arg(*output, *image).toUtf8());
}

} // namespace muralis
