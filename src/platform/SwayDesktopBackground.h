#pragma once

#include "platform/DesktopBackground.h"

#include <QByteArray>

namespace muralis {

// sway: its own background of each output ("output NAME bg FILE fill"), set through
// its IPC socket (SWAYSOCK). sway keeps showing it after the program has ended.
class SwayDesktopBackground final : public DesktopBackground {
public:
    explicit SwayDesktopBackground(QString socketPath) : m_socketPath(std::move(socketPath)) {}

    std::optional<QString> setImage(const QString& path, const Displays::Screen& screen) override;

    // `text` as one word of a sway command that reaches sway's file-name expansion
    // and comes out of it unchanged: no quoting, every character that sway or the
    // expansion would read as syntax escaped. Nothing for a text with a control
    // character (a line break ends a command), which cannot be written this way.
    static std::optional<QString> commandWord(const QString& text);

    // Runs `command` over sway's IPC; the error on failure.
    static std::optional<QString> runCommand(const QString& socketPath, const QByteArray& command);

private:
    QString m_socketPath;
};

} // namespace muralis
