#include "app/DonationWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace muralis {

DonationWindow::DonationWindow(QWidget* content, const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_content(content)
{
    setObjectName(ObjectName);
    setWindowTitle(title);
    setMinimumSize(MinimumSize);
    resize(ContentSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(this);
    layout->addWidget(content);
}

void DonationWindow::closeEvent(QCloseEvent* event)
{
    // Kept when closed: the next request shows this same window again.
    event->ignore();
    hide();
}

} // namespace muralis
