#include "app/components/LanguageChangeListener.h"

#include "core/NotificationNames.h"
#include "platform/NotificationCenter.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace muralis {

LanguageChangeListener::LanguageChangeListener(Factory factory, NotificationCenter& center, QWidget* parent)
    : QWidget(parent)
    , m_factory(std::move(factory))
    , m_refreshId(QUuid::createUuid())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_content = m_factory();
    if (m_content)
        layout->addWidget(m_content);
    // The observer goes away with this widget.
    center.addObserver(NotificationNames::languageChanged, this, [this](const Notification&) {
        // Posted on the thread that changed the language, which is the main thread.
        rebuild();
    });
}

void LanguageChangeListener::rebuild()
{
    m_refreshId = QUuid::createUuid();
    QWidget* old = m_content;
    QPixmap picture;
    if (old && isVisible())
        picture = old->grab();

    m_content = m_factory();
    if (m_content)
        layout()->addWidget(m_content);
    if (old) {
        // The change may come from inside the old view (its own menu): let the call
        // that got here return before the old view goes.
        layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
    }

    if (!picture.isNull()) {
        auto* fading = new QLabel(this);
        fading->setAttribute(Qt::WA_TransparentForMouseEvents);
        fading->setPixmap(picture);
        fading->setGeometry(QRect(QPoint(0, 0), picture.deviceIndependentSize().toSize()));
        auto* effect = new QGraphicsOpacityEffect(fading);
        fading->setGraphicsEffect(effect);
        fading->show();
        fading->raise();
        auto* fade = new QPropertyAnimation(effect, "opacity", fading);
        fade->setDuration(FadeDurationMs);
        fade->setEasingCurve(QEasingCurve::InOutQuad);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        connect(fade, &QPropertyAnimation::finished, fading, &QObject::deleteLater);
        fade->start();
    }
    emit contentRebuilt(m_content);
}

} // namespace muralis
