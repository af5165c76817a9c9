#include "app/AppIcon.h"
#include "app/AppServices.h"
#include "app/CommandLine.h"
#include "app/GradientAnimationBackground.h"
#include "app/LinuxPlatform.h"
#include "base/LogCategories.h"
#include "core/LocalizationManager.h"
#include "core/SharedInstance.h"
#include "platform/DBusSystemNotifier.h"
#include "platform/DesktopMotionPreference.h"
#include "platform/JsonUserDefaults.h"
#include "platform/LaunchToken.h"
#include "platform/LocalSocketSingleInstance.h"
#include "platform/Places.h"
#include "platform/ProcessSetup.h"
#include "platform/SystemLanguages.h"
#include "platform/TerminationSignals.h"
#include "screens/Program.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // --help, --version, and no desktop (or one that does not answer) end here, before the one-copy lock.
    if (const std::optional<int> exitCode = muralis::CommandLine::answerBeforeStart(argc, argv))
        return *exitCode;
    // Read before Qt, which takes the start-up id out of the environment.
    const muralis::LaunchToken launch = muralis::LaunchToken::fromEnvironment();
    muralis::prepareProcessEnvironment();
    QApplication app(argc, argv);
    // Qt took what it needs of them; a program started from here (the browser) must
    // not end this launch's feedback or take its focus. The first window comes
    // forward with `launch`.
    qunsetenv("DESKTOP_STARTUP_ID");
    qunsetenv("XDG_ACTIVATION_TOKEN");
    muralis::setApplicationIdentity();
    // Qt took its own options out: what is left must be the program's.
    if (const std::optional<int> exitCode = muralis::CommandLine::refuseUnknownArguments(QApplication::arguments()))
        return *exitCode;
    // The composition root, each part once, in order; they end with this scope in
    // reverse, before the application object. First the person's preferences and the
    // interface language they chose, which `L()` reads from here on: a start that
    // finds the program running tells in it why it ends.
    muralis::JsonUserDefaults preferences(muralis::Places::preferencesFile());
    muralis::LocalizationManager language(preferences, muralis::systemPreferredLanguages());
    const muralis::SharedInstance<muralis::LocalizationManager>::Publication spoken(language);
    // One copy per user: a second start hands over to the running one and ends.
    muralis::LocalSocketSingleInstance instance(QStringLiteral("muralis.socket"));
    if (muralis::DBusSystemNotifier notifier; const std::optional<int> exitCode
        = muralis::Program::claimRunningCopy(instance, QApplication::arguments(), notifier, launch))
        return *exitCode;
    // Every window's icon: the theme's, or the bundled picture when not installed.
    QApplication::setWindowIcon(muralis::appIcon());
    muralis::quitOnTerminationSignals();
    // Where the desktop asks for less animation the window's background stands still;
    // the setting is followed while the program runs.
    const muralis::DesktopMotionPreference motion;
    muralis::GradientAnimationBackground::followDesktop(motion);
    // The machine's facilities, then every service built over them (creating the
    // settings store loads the settings), then the window side over the services.
    const muralis::LinuxPlatform platform(preferences);
    muralis::AppServices services(platform.appPlatform(), language);
    muralis::Program program(QApplication::arguments(), services, instance);
    qCInfo(muralis::lcApp).noquote() << "Muralis started";
    program.start(launch);
    return QApplication::exec();
}
