#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

namespace muralis {

// One run of an external program with an argument list (never a shell) and a
// time-out after which the program is ended. Any thread.
struct ExternalTool {
    static constexpr std::chrono::milliseconds defaultTimeout{5000};

    struct Result {
        bool started = false;
        bool timedOut = false;
        int exitCode = -1;
        QString out;
        QString err;
        QString error; // why it could not run
        bool ok() const { return started && !timedOut && exitCode == 0; }
        // "gsettings: exit code 1: No such key" and the like.
        QString failure(const QString& tool) const;
    };

    static Result run(const QString& tool, const QStringList& args,
                      std::chrono::milliseconds timeout = defaultTimeout);
};

} // namespace muralis
