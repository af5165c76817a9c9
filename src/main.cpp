#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "app/MuralisApp.h"
#include "app/PageRegistry.h"
#include "app/WallpaperChangeTimer.h"
#include "platform/ProcessSetup.h"
#include "platform/TerminationSignals.h"
#include "screens/ScreenPages.h"

#include <QApplication>
#include <QDebug>

int main(int argc, char* argv[])
{
    muralis::prepareProcessEnvironment();
    QApplication app(argc, argv);
    muralis::setApplicationIdentity();
    muralis::quitOnTerminationSignals();
    // Every service is built here, once, and ends with this scope in reverse order,
    // before the application object; creating the settings store loads the settings.
    const muralis::AppPlatform platform = muralis::AppPlatform::production();
    muralis::AppServices services(platform);
    qInfo().noquote() << "[App] Muralis started";

    muralis::PageRegistry pages;
    muralis::registerScreenPages(pages);

    muralis::MuralisApp scene(QApplication::arguments(), services, pages);
    // The application delegate (status item, modes, window handling) starts beside the scene.
    muralis::AppDelegate delegate(QApplication::arguments(), services, pages);
    delegate.applicationDidFinishLaunching();
    // The wallpaper change frequency runs the random change, as the status menu does.
    muralis::WallpaperChangeTimer changeTimer(services.settings(), services.defaults(), services.scheduler(),
                                              services.randomWallpaperChange());
    scene.createMainWindow();
    return QApplication::exec();
}
