/*
 * Runs a program found on the search path synchronously, waiting up to the time-out for it to
 * start and again for it to finish. It packs the outcome into a Result whose reason text separates
 * a failure to start, a time-out and a non-zero exit.
 */
#include "platform/ExternalTool.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace muralis {

QString ExternalTool::Result::reason() const
{
    if (!started)
        return error;
    if (timedOut)
        return QStringLiteral("timed out");
    const QString text = err.trimmed();
    // Example: exit code 1 with stderr "No such key\n" gives "exit code 1: No such key"; an empty
    // stderr gives just "exit code 1".
    return QStringLiteral("exit code %1%2").arg(exitCode).arg(text.isEmpty() ? QString() : QStringLiteral(": ") + text);
}

ExternalTool::Result ExternalTool::run(const QString& tool, const QStringList& args, std::chrono::milliseconds timeout)
{
    Result result;
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        result.error = QStringLiteral("not found");
        return result;
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C")); // messages we can recognise
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setArguments(args);
    process.start(QIODevice::ReadOnly);
    const int timeoutMs = int(timeout.count());
    if (!process.waitForStarted(timeoutMs)) {
        result.error = process.errorString();
        return result;
    }
    result.started = true;
    // The time-out applies to starting and finishing separately, so a run may wait up to twice it;
    // a timed-out run keeps no output.
    if (!process.waitForFinished(timeoutMs)) {
        result.timedOut = true;
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    // A crash reports -1, so ok() fails.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace muralis
