#include "app/CommandLine.h"

#include "core/LocalizationManager.h"
#include "core/SharedInstance.h"
#include "platform/DesktopConnection.h"
#include "platform/JsonUserDefaults.h"
#include "platform/LoginItems.h"
#include "platform/Places.h"
#include "platform/ProcessSetup.h"
#include "platform/SystemLanguages.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace muralis::CommandLine {
namespace {

constexpr char kPlatformVariable[] = "QT_QPA_PLATFORM";

// What the desktop the program was started in comes to.
struct Desktop {
    enum class State { answers, none, notAnswering };
    State state = State::answers;
    QString unanswered; // the variables whose servers do not answer, as "NAME=value"
};

QString named(const char* variable)
{
    return QString::fromLatin1(variable) + u'=' + qEnvironmentVariable(variable);
}

// The platform chosen on the command line ("-platform NAME", also with two dashes),
// else in QT_QPA_PLATFORM; empty when Qt chooses.
QString chosenPlatform(const QStringList& arguments)
{
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == QLatin1String("-platform") || arguments[i] == QLatin1String("--platform"))
            return arguments[i + 1];
    return qEnvironmentVariable(kPlatformVariable);
}

Desktop findDesktop(const QStringList& arguments)
{
    // A platform chosen by name is checked when it is one of the two display
    // servers; any other (offscreen, a list to try) is Qt's to judge.
    const QString chosen = chosenPlatform(arguments).section(u':', 0, 0);
    if (chosen.contains(u';'))
        return {};
    if (chosen == QLatin1String("xcb"))
        return DesktopConnection::x11Answers() ? Desktop{} : Desktop{Desktop::State::notAnswering, named("DISPLAY")};
    if (chosen.startsWith(QLatin1String("wayland")))
        return DesktopConnection::waylandAnswers() ? Desktop{}
                                                   : Desktop{Desktop::State::notAnswering, named("WAYLAND_DISPLAY")};
    if (!chosen.isEmpty())
        return {};

    const bool waylandNamed = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const bool x11Named = !qEnvironmentVariableIsEmpty("DISPLAY");
    if (!waylandNamed && !x11Named)
        return {Desktop::State::none, {}};
    const bool wayland = waylandNamed && DesktopConnection::waylandAnswers();
    const bool x11 = x11Named && DesktopConnection::x11Answers();
    // Qt would try the one that is gone and end the process: it is given the other.
    if (wayland && x11Named && !x11)
        qputenv(kPlatformVariable, "wayland");
    if (x11 && waylandNamed && !wayland)
        qputenv(kPlatformVariable, "xcb");
    if (wayland || x11)
        return {};
    QStringList unanswered;
    if (waylandNamed)
        unanswered << named("WAYLAND_DISPLAY");
    if (x11Named)
        unanswered << named("DISPLAY");
    return {Desktop::State::notAnswering, unanswered.join(QStringLiteral(", "))};
}

QString usage(const char* program)
{
    return L(QStringLiteral("command_line_help"))
        .replace(QStringLiteral("{program}"), QFileInfo(QString::fromLocal8Bit(program)).fileName());
}

// The texts in the interface language the user chose, for as long as it lives.
struct Texts {
    JsonUserDefaults preferences{Places::preferencesFile()};
    LocalizationManager localization{preferences, systemPreferredLanguages()};
    SharedInstance<LocalizationManager>::Publication published{localization};
};

} // namespace

std::optional<int> answerBeforeStart(int& argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const bool help = arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"));
    const bool version = arguments.contains(QStringLiteral("--version"));
    const Desktop desktop = help || version ? Desktop{} : findDesktop(arguments);
    if (!help && !version && desktop.state == Desktop::State::answers)
        return std::nullopt;

    // Without a window system.
    QCoreApplication core(argc, argv);
    setApplicationIdentity();
    const Texts texts;

    if (help || version) {
        QTextStream out(stdout);
        if (help)
            out << usage(argv[0]) << Qt::endl;
        else
            out << L(QStringLiteral("app_name")) << ' ' << QCoreApplication::applicationVersion() << Qt::endl;
        return 0;
    }
    if (desktop.state == Desktop::State::none)
        QTextStream(stderr) << L(QStringLiteral("no_desktop_found")) << Qt::endl;
    else
        QTextStream(stderr)
            << L(QStringLiteral("desktop_not_answering")).replace(QStringLiteral("{variables}"), desktop.unanswered)
            << Qt::endl;
    return NoDesktopExitCode;
}

std::optional<int> refuseUnknownArguments(const QStringList& arguments)
{
    QStringList unknown = arguments.mid(1);
    unknown.removeAll(LoginItems::LaunchedAtLoginArgument);
    unknown.removeAll(QuitArgument);
    if (unknown.isEmpty())
        return std::nullopt;
    const Texts texts;
    const QByteArray program = arguments.value(0).toLocal8Bit();
    QTextStream(stderr) << L(QStringLiteral("unknown_option")).replace(QStringLiteral("{option}"), unknown.first())
                        << "\n\n"
                        << usage(program.constData()) << Qt::endl;
    return UsageExitCode;
}

} // namespace muralis::CommandLine
