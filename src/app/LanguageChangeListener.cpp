#include "app/LanguageChangeListener.h"

#include "core/LocalizationManager.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace muralis {

namespace {
constexpr const char* kKeepProperty = "keepAcrossLanguageChange";
} // namespace

LanguageChangeListener::LanguageChangeListener(Factory factory, LocalizationManager& localization, QWidget* parent)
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
    follow(this, localization, [this] { rebuild(); });
}

void LanguageChangeListener::follow(QObject* context, LocalizationManager& localization,
                                    std::function<void()> retranslate)
{
    // Emitted on the thread that changed the language, which is the main thread; the
    // connection goes away with `context`.
    QObject::connect(&localization, &LocalizationManager::currentLanguageChanged, context,
                     [retranslate = std::move(retranslate)] { retranslate(); });
}

void LanguageChangeListener::keepAcrossLanguageChange(QWidget* widget)
{
    widget->setProperty(kKeepProperty, true);
}

void LanguageChangeListener::rebuild()
{
    m_refreshId = QUuid::createUuid();
    QWidget* old = m_content;
    QPixmap picture;
    if (old && isVisible())
        picture = old->grab();

    // What the old view holds that must outlive it, with the name of its place.
    QList<std::pair<QPointer<QWidget>, QString>> kept;
    if (old)
        for (QWidget* widget : old->findChildren<QWidget*>())
            if (widget->property(kKeepProperty).toBool()) {
                QWidget* place = widget->parentWidget();
                if (place == old)
                    kept.append({widget, QString()});
                else if (place && !place->objectName().isEmpty())
                    kept.append({widget, place->objectName()});
            }

    m_content = m_factory();
    if (m_content)
        layout()->addWidget(m_content);
    for (const auto& [widget, place] : kept) {
        QWidget* host = nullptr;
        if (m_content)
            host = place.isEmpty() ? m_content.data() : m_content->findChild<QWidget*>(place);
        if (!widget || !host)
            continue;
        widget->setParent(host);
        widget->show();
        widget->raise();
    }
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
