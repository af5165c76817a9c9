#include "ProbeCommand.h"

#include "app/AppServices.h"
#include "app/LinuxPlatform.h"
#include "platform/JsonUserDefaults.h"
#include "platform/Places.h"
#include "platform/ProcessSetup.h"

#include <QApplication>

#include <memory>

namespace muralis::probe {

namespace {
// Set by main() for as long as its services may live.
std::function<AppServices&()> g_services;
} // namespace

AppServices& services()
{
    return g_services();
}

QList<ProbeCommand>& registry()
{
    static QList<ProbeCommand> commands;
    return commands;
}

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

QString takeOption(QStringList& args, const QString& name, const QString& fallback)
{
    const int i = args.indexOf(name);
    if (i < 0 || i + 1 >= args.size())
        return fallback;
    const QString value = args.at(i + 1);
    args.remove(i, 2);
    return value;
}

bool takeFlag(QStringList& args, const QString& name)
{
    return args.removeAll(name) > 0;
}

} // namespace muralis::probe

int main(int argc, char* argv[])
{
    using namespace muralis::probe;
    muralis::prepareProcessEnvironment();
    // The arguments belong to the probe's commands, never to Qt: Qt would take
    // "--display N" as the X display to connect to.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    muralis::setApplicationIdentity();
    // Only the commands that need services build them, over the machine's facilities;
    // the services end first, then the facilities, before `app`.
    std::unique_ptr<muralis::JsonUserDefaults> preferences;
    std::unique_ptr<muralis::LinuxPlatform> machine;
    std::unique_ptr<muralis::AppServices> built;
    g_services = [&]() -> muralis::AppServices& {
        if (!built) {
            preferences = std::make_unique<muralis::JsonUserDefaults>(muralis::Places::preferencesFile());
            machine = std::make_unique<muralis::LinuxPlatform>(*preferences);
            muralis::AppPlatform platform = machine->appPlatform();
            // Each command asks for what it does; the wallpaper change schedule is the program's.
            platform.changeWallpaperOnSchedule = false;
            built = std::make_unique<muralis::AppServices>(platform);
        }
        return *built;
    };
    auto usage = [] {
        err() << "usage: muralis-probe COMMAND [ARGS...]\n";
        auto commands = registry();
        std::sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        for (const ProbeCommand& c : commands)
            err() << "  " << c.usage << "\n";
        err().flush();
        return 2;
    };
    if (args.isEmpty())
        return usage();
    const QString name = args.takeFirst();
    for (const ProbeCommand& c : registry()) {
        if (c.name == name) {
            const int code = c.run(args);
            out().flush();
            err().flush();
            return code;
        }
    }
    return usage();
}
