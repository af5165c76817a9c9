#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "app/DetailView.h"
#include "app/PageRegistry.h"
#include "app/WindowPageContext.h"
#include "app/MuralisApp.h"
#include "app/NoticeLayers.h"
#include "core/SettingsManager.h"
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
    muralis::SettingsManager::shared(); // creating the store loads the settings
    qInfo().noquote() << "[App] Muralis started";

    muralis::PageRegistry pages;
    muralis::registerScreenPages(pages);
    muralis::WindowPageContext pageContext(muralis::AppServices::shared());
    muralis::DetailView::setPages(&pages, &pageContext);
    muralis::installNoticeLayers();

    muralis::MuralisApp scene(QApplication::arguments(), muralis::MuralisApp::productionServices());
    // The application delegate (status item, modes, window handling) starts beside the scene.
    muralis::AppDelegate delegate(QApplication::arguments(), muralis::AppDelegate::productionServices(),
                                  muralis::AppDelegate::productionPlatform());
    delegate.setDonationWindowContent([&pages, &pageContext] { return pages.makeDonationWindowContent(pageContext); });
    delegate.applicationDidFinishLaunching();
    scene.createMainWindow();
    return QApplication::exec();
}
