#pragma once

#include "platform/DesktopBackground.h"

#include <QByteArray>
#include <QJsonDocument>

#include <variant>

namespace muralis {

// sway: its own background of each output ("output NAME bg FILE fill"), set through
// its IPC socket (SWAYSOCK). sway keeps showing it after the program has ended.
class SwayDesktopBackground final : public DesktopBackground {
public:
    explicit SwayDesktopBackground(QString socketPath) : m_socketPath(std::move(socketPath)) {}

    std::optional<QString> setImage(const QString& path, const Displays::Screen& screen) override;
    // The file must be readable and its name free of control characters, and sway
    // must show an output for `screen`.
    std::optional<QString> refusal(const QString& path, const Displays::Screen& screen) override;
    // A name with a control character (a line break) cannot reach sway.
    std::optional<QString> refusesFile(const QString& path) const override;

    // `text` as one word of a sway command that reaches sway's file-name expansion
    // and comes out of it unchanged: no quoting, every character that sway or the
    // expansion would read as syntax escaped. Nothing for a text with a control
    // character (a line break ends a command), which cannot be written this way.
    static std::optional<QString> commandWord(const QString& text);

    // sway's name of the output that shows `screen`, among sway's answer to
    // GET_OUTPUTS: the screen's own name, else (a program running through XWayland
    // sees outputs named XWAYLAND0 and so on) the active output at the screen's
    // place. Else the error.
    static std::variant<QString, QString> outputFor(const QJsonDocument& outputs, const Displays::Screen& screen);

private:
    // sway's name of the output for `screen`, or why there is none.
    std::variant<QString, QString> outputName(const Displays::Screen& screen) const;
    // One IPC message of `type` and sway's answer, or the error.
    std::variant<QJsonDocument, QString> exchange(quint32 type, const QByteArray& payload) const;

    QString m_socketPath;
};

} // namespace muralis
