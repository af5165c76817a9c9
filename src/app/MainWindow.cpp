#include "app/MainWindow.h"

#include "app/ContentViewWithLaunchScreen.h"
#include "core/LocalizationManager.h"

#include "core/NotificationNames.h"
#include <QGuiApplication>
#include <QScreen>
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
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    if (!frame.isValid())
        frame = QRect(QPoint(0, 0), size());
    frame.moveCenter(area.center());
    // Never place the title bar above the usable area.
    move(std::max(frame.left(), area.left()), std::max(frame.top(), area.top()));
}

} // namespace muralis
