#include "app/AppIcon.h"
#include "app/AppServices.h"
#include "app/CommandLine.h"
#include "platform/LocalSocketSingleInstance.h"
#include "platform/ProcessSetup.h"
#include "platform/SystemNotifier.h"
#include "platform/TerminationSignals.h"
#include "screens/Program.h"

#include <QApplication>
#include <QDebug>

int main(int argc, char* argv[])
{
    // --help, --version, and no desktop at all end here, before the one-copy lock.
    if (const std::optional<int> exitCode = muralis::CommandLine::answerBeforeStart(argc, argv))
        return *exitCode;
    muralis::prepareProcessEnvironment();
    QApplication app(argc, argv);
    muralis::setApplicationIdentity();
    // One copy per user: a second start hands over to the running one and ends.
    muralis::LocalSocketSingleInstance instance(QStringLiteral("muralis.socket"));
    if (const std::optional<int> exitCode
        = muralis::Program::claimRunningCopy(instance, QApplication::arguments(), muralis::SystemNotifier::shared()))
        return *exitCode;
    // Every window's icon: the theme's, or the bundled picture when not installed.
    QApplication::setWindowIcon(muralis::appIcon());
    muralis::quitOnTerminationSignals();
    // Every service is built here, once, and ends with this scope, before the
    // application object; creating the settings store loads the settings.
    const muralis::AppPlatform platform = muralis::AppPlatform::production();
    muralis::AppServices services(platform);
    qInfo().noquote() << "[App] Muralis started";
    muralis::Program program(QApplication::arguments(), services, instance);
    return QApplication::exec();
}
