#pragma once

#include <QStringList>
#include <QTextStream>

#include <functional>

namespace muralis {
class AppServices;
}

namespace muralis::probe {

// One subcommand of muralis-probe. Each cmd_*.cpp registers its commands with a
// static ProbeRegistration; `run` gets the arguments after the command's name and
// returns the exit code.
struct ProbeCommand {
    QString name;
    QString usage;
    std::function<int(const QStringList& args)> run;
};

QList<ProbeCommand>& registry();

struct ProbeRegistration {
    explicit ProbeRegistration(ProbeCommand command) { registry().append(std::move(command)); }
};

// The program's services over the real platform, built on the first call (main
// thread) and ended before the probe's application object.
AppServices& services();

QTextStream& out();
QTextStream& err();

// Takes "--name VALUE" out of args; returns the value or `fallback`.
QString takeOption(QStringList& args, const QString& name, const QString& fallback = {});
// Takes a flag "--name" out of args; true when it was there.
bool takeFlag(QStringList& args, const QString& name);

} // namespace muralis::probe
