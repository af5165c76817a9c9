#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

namespace muralis {

// One run of an external program with an argument list (never a shell) and a
// time-out after which the program is ended. Any thread.
struct ExternalTool {
    static constexpr std::chrono::milliseconds DefaultTimeout{5000};

    struct Result {
        bool started = false;
        bool timedOut = false;
        int exitCode = -1;
        QString out;
        QString err;
        QString error; // why it could not run
        bool ok() const { return started && !timedOut && exitCode == 0; }
        // "exit code 1: No such key", "timed out", "not found" and the like.
        QString reason() const;
        // The reason prefixed with the tool: "gsettings: exit code 1: No such key".
        QString failure(const QString& tool) const { return tool + QStringLiteral(": ") + reason(); }
    };

    static Result run(const QString& tool, const QStringList& args, std::chrono::milliseconds timeout = DefaultTimeout);
};

} // namespace muralis
