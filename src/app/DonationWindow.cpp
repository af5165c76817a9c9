/*
 * Builds a top-level window filled by a LanguageChangeListener around the given factory. Each
 * contentRebuilt signal retitles the window in the new language, and the constructor sets the
 * first title. Closing ignores the event and hides the window.
 */
#include "app/DonationWindow.h"

#include "app/LanguageChangeListener.h"
#include "core/LocalizationManager.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace muralis {

DonationWindow::DonationWindow(std::function<QWidget*()> makeContent, LocalizationManager& localization,
                               QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(ObjectName);
    setMinimumSize(MinimumSize);
    resize(ContentSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_listener = new LanguageChangeListener(
        [makeContent = std::move(makeContent)]() -> QWidget* {
            // An empty factory or a null result falls back to a blank widget, so the listener
            // always has content.
            QWidget* content = makeContent ? makeContent() : nullptr;
            return content ? content : new QWidget;
        },
        localization, this);
    layout->addWidget(m_listener);
    retitle();
    connect(m_listener, &LanguageChangeListener::contentRebuilt, this, &DonationWindow::retitle);
}

QWidget* DonationWindow::content() const
{
    return m_listener->content();
}

void DonationWindow::retitle()
{
    setWindowTitle(L(QStringLiteral("donate_us")));
}

void DonationWindow::closeEvent(QCloseEvent* event)
{
    // Kept when closed: the next request shows this same window again.
    event->ignore();
    hide();
}

} // namespace muralis
