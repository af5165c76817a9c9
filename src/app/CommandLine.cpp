#include "app/CommandLine.h"

#include "core/LocalizationManager.h"
#include "core/SharedInstance.h"
#include "platform/JsonUserDefaults.h"
#include "platform/Places.h"
#include "platform/ProcessSetup.h"
#include "platform/SystemLanguages.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace muralis::CommandLine {
namespace {

// Qt's own ways to choose a platform: an environment variable or an argument.
bool desktopFound(const QStringList& arguments)
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    return arguments.contains(QStringLiteral("-platform"));
}

} // namespace

std::optional<int> answerBeforeStart(int& argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const bool help = arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"));
    const bool version = arguments.contains(QStringLiteral("--version"));
    const bool desktop = desktopFound(arguments);
    if (!help && !version && desktop)
        return std::nullopt;

    // The texts in the interface language the user chose, without a window system.
    QCoreApplication core(argc, argv);
    setApplicationIdentity();
    JsonUserDefaults preferences(Places::preferencesFile());
    LocalizationManager texts(preferences, systemPreferredLanguages());
    const SharedInstance<LocalizationManager>::Publication published(texts);

    if (help || version) {
        QTextStream out(stdout);
        if (help)
            out << L(QStringLiteral("command_line_help"))
                       .replace(QStringLiteral("{program}"), QFileInfo(QString::fromLocal8Bit(argv[0])).fileName())
                << Qt::endl;
        else
            out << L(QStringLiteral("app_name")) << ' ' << QCoreApplication::applicationVersion() << Qt::endl;
        return 0;
    }
    QTextStream(stderr) << L(QStringLiteral("no_desktop_found")) << Qt::endl;
    return NoDesktopExitCode;
}

} // namespace muralis::CommandLine
