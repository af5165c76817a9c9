#include "platform/SwayDesktopBackground.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPoint>

#include <cstring>

namespace muralis {
namespace {

// The i3 IPC framing sway speaks: magic, payload length and type (host byte order).
const QByteArray kMagic = QByteArrayLiteral("i3-ipc");
constexpr quint32 kRunCommand = 0;
constexpr quint32 kGetOutputs = 3;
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

std::variant<QJsonDocument, QString> SwayDesktopBackground::exchange(quint32 type, const QByteArray& payload) const
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kTimeoutMs))
        return QStringLiteral("cannot reach sway at %1: %2").arg(m_socketPath, socket.errorString());
    QByteArray message = kMagic;
    const quint32 header[2] = {quint32(payload.size()), type};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    message.append(payload);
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
            quint32 length = 0;
            memcpy(&length, reply.constData() + kMagic.size(), sizeof length);
            if (!reply.startsWith(kMagic) || length > quint32(kMaxReply))
                return QStringLiteral("sway answered in an unknown way");
            expected = kHeaderSize + qsizetype(length);
        }
    }
    const QJsonDocument answer = QJsonDocument::fromJson(reply.mid(kHeaderSize));
    if (answer.isNull())
        return QStringLiteral("sway answered in an unknown way");
    return answer;
}

std::variant<QString, QString> SwayDesktopBackground::outputFor(const QJsonDocument& outputs,
                                                                const Displays::Screen& screen)
{
    QStringList atPlace;
    for (const QJsonValue& value : outputs.array()) {
        const QJsonObject output = value.toObject();
        if (!output.value(QStringLiteral("active")).toBool())
            continue;
        const QString name = output.value(QStringLiteral("name")).toString();
        if (name == screen.outputName)
            return std::variant<QString, QString>(std::in_place_index<0>, name);
        const QJsonObject rect = output.value(QStringLiteral("rect")).toObject();
        if (QPoint(rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt())
            == screen.geometry.topLeft())
            atPlace << name;
    }
    if (atPlace.size() == 1)
        return std::variant<QString, QString>(std::in_place_index<0>, atPlace.first());
    return std::variant<QString, QString>(std::in_place_index<1>,
                                          QStringLiteral("sway shows no output %1").arg(screen.outputName));
}

std::optional<QString> SwayDesktopBackground::setImage(const QString& path, const Displays::Screen& screen)
{
    const QFileInfo file(path);
    // sway answers success for a file it cannot open and only logs it.
    if (!file.isFile() || !file.isReadable())
        return QStringLiteral("cannot read %1").arg(path);
    const std::optional<QString> image = commandWord(file.absoluteFilePath());
    if (!image)
        return QStringLiteral("sway cannot be given a file name with a line break or control character: %1")
            .arg(file.absoluteFilePath());

    // sway also answers success for an output it does not have (it keeps the setting
    // for when one of that name comes): the name must be one of its outputs.
    const auto outputs = exchange(kGetOutputs, {});
    if (const auto* error = std::get_if<QString>(&outputs))
        return *error;
    const auto output = outputFor(std::get<QJsonDocument>(outputs), screen);
    if (output.index() == 1)
        return std::get<1>(output);
    const std::optional<QString> outputWord = commandWord(std::get<0>(output));
    if (!outputWord)
        return QStringLiteral("sway names its output with a control character");

    const auto answer = exchange(kRunCommand, QStringLiteral("output %1 bg %2 fill").arg(*outputWord, *image).toUtf8());
    if (const auto* error = std::get_if<QString>(&answer))
        return *error;
    // One result per command: [{"success": true}] or [{"success": false, "error": "..."}].
    const QJsonArray results = std::get<QJsonDocument>(answer).array();
    if (results.isEmpty())
        return QStringLiteral("sway answered in an unknown way");
    for (const QJsonValue& result : results) {
        const QJsonObject o = result.toObject();
        if (!o.value(QStringLiteral("success")).toBool())
            return QStringLiteral("sway: ") + o.value(QStringLiteral("error")).toString(QStringLiteral("failed"));
    }
    return std::nullopt;
}

} // namespace muralis
