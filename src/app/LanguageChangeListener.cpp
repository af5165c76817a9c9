#include "app/LanguageChangeListener.h"

#include "core/LocalizationManager.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <QHash>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace muralis {

namespace {
constexpr const char* kKeepProperty = "keepAcrossLanguageChange";

// Where a named scroll area of the old view was: its scroll value, and the widget of
// its content with a name of its own whose top lies nearest the view's top, with
// how far from it the view's top was, so that the new view, whose texts are longer
// or shorter, shows the same part.
struct ScrollPlace {
    QString area;
    int value = 0;
    QString anchor;
    int anchorOffset = 0;
};

QList<ScrollPlace> scrollPlaces(QWidget* view)
{
    QList<ScrollPlace> places;
    if (!view)
        return places;
    for (QScrollArea* area : view->findChildren<QScrollArea*>()) {
        QWidget* content = area->widget();
        const int value = area->verticalScrollBar()->value();
        if (area->objectName().isEmpty() || !content || value == 0)
            continue;
        ScrollPlace place{area->objectName(), value, {}, 0};
        QHash<QString, int> uses;
        const QList<QWidget*> widgets = content->findChildren<QWidget*>();
        for (const QWidget* widget : widgets)
            ++uses[widget->objectName()];
        int nearest = std::numeric_limits<int>::max();
        for (QWidget* widget : widgets) {
            if (widget->objectName().isEmpty() || uses.value(widget->objectName()) != 1
                || !widget->isVisibleTo(content))
                continue;
            const int offset = value - widget->mapTo(content, QPoint(0, 0)).y();
            if (std::abs(offset) < nearest) {
                nearest = std::abs(offset);
                place.anchor = widget->objectName();
                place.anchorOffset = offset;
            }
        }
        places.append(place);
    }
    return places;
}

void restoreScrollPlaces(QWidget* view, const QList<ScrollPlace>& places)
{
    for (const ScrollPlace& place : places) {
        auto* area = view->findChild<QScrollArea*>(place.area);
        if (!area || !area->widget())
            continue;
        QWidget* content = area->widget();
        if (content->layout())
            content->layout()->activate();
        int value = place.value;
        if (QWidget* anchor = place.anchor.isEmpty() ? nullptr : content->findChild<QWidget*>(place.anchor))
            value = anchor->mapTo(content, QPoint(0, 0)).y() + place.anchorOffset;
        area->verticalScrollBar()->setValue(value);
    }
}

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
    // A page scrolled down stays at the same place in the new language.
    const QList<ScrollPlace> places = scrollPlaces(old);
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
    if (old)
        layout()->removeWidget(old);
    // The new view is on screen, in its place, before the old one goes: a focus the
    // old one held is handed on to its like in the new view (the sidebar's tab), not
    // to some control of another part of the window, which would scroll that part.
    if (old && m_content && isVisible()) {
        layout()->activate();
        m_content->show();
    }
    if (old) {
        // The change may come from inside the old view (its own menu): let the call
        // that got here return before the old view goes.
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
    if (!places.isEmpty() && m_content) {
        // Once the new view has its size and its laid-out content.
        QPointer<QWidget> content = m_content;
        QMetaObject::invokeMethod(
            this,
            [content, places] {
                if (content)
                    restoreScrollPlaces(content, places);
            },
            Qt::QueuedConnection);
    }
    emit contentRebuilt(m_content);
}

} // namespace muralis
