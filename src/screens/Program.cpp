#include "screens/Program.h"

#include "platform/LoginItems.h"
#include "platform/SingleInstance.h"
#include "screens/ScreenPages.h"

#include <QDebug>

namespace muralis {

namespace {
constexpr auto kLogPrefix = "[App]";
} // namespace

bool Program::claimRunningCopy(SingleInstance& instance, const QStringList& arguments)
{
    if (instance.claim())
        return true;
    if (arguments.contains(LoginItems::LaunchedAtLoginArgument)) {
        qInfo().noquote() << kLogPrefix << "Already running: this start at login ends";
        return false;
    }
    if (instance.activateRunningCopy())
        qInfo().noquote() << kLogPrefix << "Already running: the running copy shows its window";
    else
        qWarning().noquote() << kLogPrefix << "Already running, but the running copy did not answer";
    return false;
}

PageRegistry Program::screenPages()
{
    PageRegistry pages;
    registerScreenPages(pages);
    return pages;
}

Program::Program(const QStringList& arguments, AppServices& services, SingleInstance& instance)
    : m_pages(screenPages())
    , m_scene(arguments, services, m_pages)
    , m_delegate(arguments, services, m_pages)
{
    QObject::connect(&instance, &SingleInstance::activationRequested, &m_delegate, [this] {
        qInfo().noquote() << kLogPrefix << "Another start asked for the main window";
        showMainWindow();
    });
    m_delegate.applicationDidFinishLaunching();
    m_scene.createMainWindow();
    m_scene.restoreVideoWallpaper();
}

void Program::showMainWindow()
{
    m_delegate.openMainWindow();
}

} // namespace muralis
