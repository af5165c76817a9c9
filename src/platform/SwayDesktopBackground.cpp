/*
 * Sets sway's own background for each output by sending it an output command over IPC. First the
 * file is checked to be a readable regular file, its absolute name is escaped into one command
 * word, and sway's output list is fetched to find the output that shows the screen. refusal runs
 * these checks without changing anything. setImage repeats them, then sends the command and reads
 * sway's results, one per command. The first check that fails gives the error text the caller
 * sees.
 */
#include "platform/SwayDesktopBackground.h"

#include "base/FileNames.h"
#include "platform/SwayIpc.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>

namespace muralis {
namespace {

constexpr quint32 kRunCommand = SwayIpc::runCommand;
constexpr quint32 kGetOutputs = SwayIpc::getOutputs;

// ASCII letters and digits, the listed punctuation and everything from U+0080 up pass unescaped.
// Every other ASCII character gets a backslash.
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
    return SwayIpc::exchange(m_socketPath, type, payload);
}

std::variant<QString, QString> SwayDesktopBackground::outputFor(const QJsonDocument& outputs,
                                                                const Displays::Screen& screen)
{
    // Names of the active outputs whose top-left corner equals the screen's, kept for when no name
    // matches.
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
    // A match by place counts only when it is unique: two active outputs at the same corner leave
    // the screen without an output, and the error is returned.
    if (atPlace.size() == 1)
        return std::variant<QString, QString>(std::in_place_index<0>, atPlace.first());
    return std::variant<QString, QString>(std::in_place_index<1>,
                                          QStringLiteral("sway shows no output %1").arg(screen.outputName));
}

std::optional<QString> SwayDesktopBackground::refusesFile(const QString& path) const
{
    if (commandWord(QFileInfo(path).absoluteFilePath()))
        return std::nullopt;
    return QStringLiteral("sway cannot be given a file name with a line break or control character: %1")
        .arg(QFileInfo(path).absoluteFilePath());
}

std::variant<QString, QString> SwayDesktopBackground::outputName(const Displays::Screen& screen) const
{
    // sway also answers success for an output it does not have (it keeps the setting
    // for when one of that name comes): the name must be one of its outputs.
    const auto outputs = exchange(kGetOutputs, {});
    if (const auto* error = std::get_if<QString>(&outputs))
        return std::variant<QString, QString>(std::in_place_index<1>, *error);
    const auto output = outputFor(std::get<QJsonDocument>(outputs), screen);
    // Even a name that sway gives is run through commandWord, and a control character becomes an
    // error here. setImage relies on this when it dereferences commandWord of the name.
    if (output.index() == 0 && !commandWord(std::get<0>(output)))
        return std::variant<QString, QString>(std::in_place_index<1>,
                                              QStringLiteral("sway names its output with a control character"));
    return output;
}

std::optional<QString> SwayDesktopBackground::refusal(const QString& path, const Displays::Screen& screen)
{
    // sway answers success for a file it cannot open and only logs it.
    if (FileNames::kindOf(path) != FileNames::Kind::regularFile || !FileNames::isReadable(path))
        return QStringLiteral("cannot read %1").arg(FileNames::displayName(path));
    // The local file checks run before the IPC round trip to sway.
    if (std::optional<QString> refused = refusesFile(path))
        return refused;
    const auto output = outputName(screen);
    if (output.index() == 1)
        return std::get<1>(output);
    return std::nullopt;
}

std::optional<QString> SwayDesktopBackground::setImage(const QString& path, const Displays::Screen& screen)
{
    if (FileNames::kindOf(path) != FileNames::Kind::regularFile || !FileNames::isReadable(path))
        return QStringLiteral("cannot read %1").arg(FileNames::displayName(path));
    // The escaped absolute name. When it cannot be escaped, refusesFile builds the matching error
    // text.
    const std::optional<QString> image = commandWord(QFileInfo(path).absoluteFilePath());
    if (!image)
        return refusesFile(path);
    const auto output = outputName(screen);
    if (output.index() == 1)
        return std::get<1>(output);
    const QString outputWord = *commandWord(std::get<0>(output));

    // Both words arrive escaped, so spaces or quotes in the path stay inside one word. encodeName
    // turns the command into the bytes that are sent.
    const auto answer
        = exchange(kRunCommand, FileNames::encodeName(QStringLiteral("output %1 bg %2 fill").arg(outputWord, *image)));
    if (const auto* error = std::get_if<QString>(&answer))
        return *error;
    // One result per command: [{"success": true}] or [{"success": false, "error": "..."}].
    const QJsonArray results = std::get<QJsonDocument>(answer).array();
    // Without this check, an empty array would fall through the loop below and report success.
    if (results.isEmpty())
        return QStringLiteral("sway answered in an unknown way");
    // One failed result fails the whole call, with sway's error text, or "failed" when sway sends
    // none.
    for (const QJsonValue& result : results) {
        const QJsonObject o = result.toObject();
        if (!o.value(QStringLiteral("success")).toBool())
            return QStringLiteral("sway: ") + o.value(QStringLiteral("error")).toString(QStringLiteral("failed"));
    }
    return std::nullopt;
}

} // namespace muralis
