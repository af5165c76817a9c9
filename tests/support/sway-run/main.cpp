// Runs a command inside a headless sway of its own, as xvfb-run does with an X
// server, and ends the compositor afterwards:
//
//   muralis-sway-run [--outputs N] [--size WxH] [--removable-outputs] -- COMMAND [ARGUMENTS...]
//
// The command gets WAYLAND_DISPLAY and SWAYSOCK (SwayRig::fromEnvironment joins
// that compositor) and exits with the command's exit code.

#include "support/SwayRig.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace muralis::test;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    SwayRig::Options options;
    while (!args.isEmpty() && args.first() != QLatin1String("--")) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--removable-outputs")) {
            options.removableOutputs = true;
            continue;
        }
        const QString value = args.isEmpty() ? QString() : args.takeFirst();
        if (option == QLatin1String("--outputs"))
            options.outputs = qBound(1, value.toInt(), 8);
        else if (option == QLatin1String("--size") && value.contains(QLatin1Char('x')))
            options.size = QSize(value.section(QLatin1Char('x'), 0, 0).toInt(), value.section(QLatin1Char('x'), 1).toInt());
        else
            args.clear();
    }
    QTextStream err(stderr);
    if (args.size() < 2) {
        err << "usage: muralis-sway-run [--outputs N] [--size WxH] [--removable-outputs] -- COMMAND [ARGUMENTS...]\n";
        return 2;
    }
    args.removeFirst();

    SwayRig sway(options);
    if (!sway.ok()) {
        err << "muralis-sway-run: " << sway.error() << '\n';
        return 1;
    }
    QProcess command;
    command.setProcessEnvironment(sway.clientEnvironment());
    command.setProcessChannelMode(QProcess::ForwardedChannels);
    command.setInputChannelMode(QProcess::ForwardedInputChannel);
    command.start(args.first(), args.mid(1));
    if (!command.waitForStarted(10000)) {
        err << "muralis-sway-run: " << args.first() << ": " << command.errorString() << '\n';
        return 1;
    }
    command.waitForFinished(-1);
    return command.exitStatus() == QProcess::NormalExit ? command.exitCode() : 1;
}
