#include "app/MainWindow.h"

#include "app/ContentViewWithLaunchScreen.h"
#include "app/WindowPlacement.h"
#include "core/LocalizationManager.h"
#include "core/NotificationNames.h"

#include <QVBoxLayout>

namespace muralis {

MainWindow::MainWindow(bool showLaunchScreen, MenuItem page, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(ObjectName);
    setWindowTitle(L(QStringLiteral("app_name")));
    setMinimumSize(DefaultWidth, DefaultHeight);
    resize(DefaultWidth, DefaultHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_content = new ContentViewWithLaunchScreen(showLaunchScreen, page, scheduler, this);
    layout->addWidget(m_content);

    // The title follows the interface language, so the window is always found by it.
    m_languageToken = NotificationCenter::defaultCenter().addObserver(NotificationNames::languageChanged, this,
                                                                      [this](const Notification&) {
                                                                          setWindowTitle(L(QStringLiteral("app_name")));
                                                                      });
}

MainWindow::~MainWindow()
{
    NotificationCenter::defaultCenter().removeObserver(m_languageToken);
}

void MainWindow::showPage(MenuItem item)
{
    m_content->showPage(item);
}

void MainWindow::centerOnScreen()
{
    WindowPlacement::centre(*this, screen());
}

} // namespace muralis
