/*
 * A widget that covers its parent page, stays matched to its size through an event filter, and
 * moves with it on a parent change. Subclasses call `build` with the texts and buttons, may call
 * `followLanguage`, and supply `deletion`. Showing it starts a spring that grows the card, drawn
 * from a snapshot while it grows. Cancel, Escape or a backdrop click call `dismissWithAnimation`.
 * That returns focus, emits `dismissed` and fades the overlay out, then hides it and calls
 * `deleteLater`. Delete first takes the deletion closure, emits `confirmed`, moves focus past the
 * removed card and dismisses. It then schedules the closure with no context object.
 */
#include "screens/library/DeleteConfirmationOverlay.h"

#include "app/LanguageChangeListener.h"

#include "kit/AccessibleRole.h"
#include "kit/CardGrid.h"
#include "kit/FocusOrder.h"
#include "kit/Labels.h"
#include "kit/Motion.h"
#include "kit/Painting.h"
#include "kit/Palette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace muralis {

DeleteConfirmationOverlay::DeleteConfirmationOverlay(Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_scheduler(scheduler)
{
    setObjectName(QStringLiteral("deleteConfirmation"));
    setAttribute(Qt::WA_TranslucentBackground);
    // A dialog over the page: the keyboard stays in it until it is answered.
    m_focusBefore = QApplication::focusWidget();
    FocusOrder::setFocusScope(this);
    AccessibleRole::set(this, QAccessible::Dialog);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("deleteConfirmationCard"));
    m_card->setAttribute(Qt::WA_TranslucentBackground);
    m_card->setFixedWidth(CardWidth);
    if (parent) {
        parent->installEventFilter(this);
        // Covers the parent's whole area at once. Later resizes reach the overlay through
        // `eventFilter`.
        setGeometry(parent->rect());
    }
}

DeleteConfirmationOverlay::~DeleteConfirmationOverlay() = default;

void DeleteConfirmationOverlay::build(const QString& title, const QString& message, QAbstractButton* cancel,
                                      QAbstractButton* remove)
{
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(CardPadding, CardPadding, CardPadding, CardPadding);
    column->setSpacing(CardSpacing);
    m_title = makePlainLabel(title, Palette::font(TitleSize, QFont::DemiBold), Palette::primaryLabel(), m_card);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    setAccessibleName(title);
    m_message = makePlainLabel(message, Palette::font(MessageSize), Palette::secondaryLabel(), m_card);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    column->addWidget(m_title);
    column->addWidget(m_message);
    auto* row = new QHBoxLayout;
    row->setSpacing(ButtonSpacing);
    // Stretches on both sides keep the two buttons centred in the row.
    row->addStretch(1);
    m_cancel = cancel;
    m_delete = remove;
    // Reparented into the card, so the buttons live and die with it.
    m_cancel->setParent(m_card);
    m_delete->setParent(m_card);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    row->addWidget(m_cancel);
    row->addWidget(m_delete);
    row->addStretch(1);
    column->addLayout(row);
    connect(m_cancel, &QAbstractButton::clicked, this, &DeleteConfirmationOverlay::dismissWithAnimation);
    connect(m_delete, &QAbstractButton::clicked, this, &DeleteConfirmationOverlay::confirmDelete);
    // The card takes its content size before `placeCard` measures and centres it.
    m_card->adjustSize();
    placeCard();
}

void DeleteConfirmationOverlay::dismissWithAnimation()
{
    // A second call (Escape during the fade, or Cancel after Delete) does nothing, so `dismissed`
    // is emitted only once.
    if (!m_isPresented)
        return;
    m_isPresented = false;
    FocusOrder::setFocusScope(this, false);
    returnFocus();
    // Disabled so clicks during the fade are not taken.
    m_cancel->setEnabled(false);
    m_delete->setEnabled(false);
    emit dismissed();
    // The page no longer shows the dialog; it fades out over 0.3 s and goes.
    if (Motion::isEnabled() && m_card->isVisible()) {
        m_cardImage = m_card->grab();
        m_card->hide();
    }
    // Stopped so its steps stop calling `setAppearance`, which would show the hidden card again
    // mid-fade.
    if (m_appearAnimation)
        m_appearAnimation->stop();
    Motion::animate(this, m_fadeAnimation, m_opacity, 0.0, DismissMs, Motion::easeInOut(), [this](double value) {
        m_opacity = value;
        // At 0 the overlay hides and deletes itself instead of painting.
        if (value <= 0.0)
            finishDismissal();
        else
            update();
    });
}

void DeleteConfirmationOverlay::returnFocus()
{
    QWidget* target = m_focusBefore;
    // Walks up from the earlier focus to the first widget that is visible, enabled and takes
    // focus. If that widget was deleted, the pointer is null and nothing gets focus.
    while (target && !(target->isVisible() && target->isEnabled() && target->focusPolicy() != Qt::NoFocus))
        target = target->parentWidget();
    // Focus never goes back into the overlay itself.
    if (target && !isAncestorOf(target))
        target->setFocus(Qt::OtherFocusReason);
}

void DeleteConfirmationOverlay::focusPastRemovedCard()
{
    CardGrid* grid = nullptr;
    // Looks for the nearest `CardGrid` above the widget that had focus. Without one, focus is left
    // to `returnFocus`.
    for (QWidget* around = m_focusBefore; around && !grid; around = around->parentWidget())
        grid = qobject_cast<CardGrid*>(around);
    if (!grid)
        return;
    QList<QWidget*> cards = grid->gridCards();
    // The card that had focus, or that holds the widget that had it.
    const auto removed = std::find_if(cards.begin(), cards.end(), [this](QWidget* card) {
        return card == m_focusBefore || card->isAncestorOf(m_focusBefore);
    });
    if (removed == cards.end())
        return;
    // The keyboard goes straight to where it ends, never back to the card on its way
    // out, which a screen reader would read out: the card after it (or before it,
    // for the last), or the page's nearest control when it was the only one.
    const qsizetype at = removed - cards.begin();
    cards.removeAt(at);
    if (!cards.isEmpty()) {
        grid->setCurrentCard(cards.at(std::min(at, cards.size() - 1)));
        grid->setFocus(Qt::OtherFocusReason);
    } else {
        FocusOrder::focusNear(grid);
    }
    QWidget* focus = QApplication::focusWidget();
    // The new focus becomes the target of `returnFocus`, which `dismissWithAnimation` calls next.
    // If focus ended inside the overlay or nowhere, the grid's parent is used.
    m_focusBefore = focus && !isAncestorOf(focus) ? focus : grid->parentWidget();
}

void DeleteConfirmationOverlay::finishDismissal()
{
    hide();
    deleteLater();
}

void DeleteConfirmationOverlay::confirmDelete()
{
    if (!m_isPresented)
        return;
    // The closure is taken first, while the subclass's state is intact. `confirmed` is emitted
    // before `dismissWithAnimation` emits `dismissed`.
    std::function<void()> task = deletion();
    emit confirmed();
    // Must come before the dismissal so `returnFocus` uses the card chosen here.
    focusPastRemovedCard();
    dismissWithAnimation();
    // No guard: the deletion belongs to the user's answer, not to this dialog.
    m_scheduler.runLater(DeleteDelay, nullptr, std::move(task));
}

void DeleteConfirmationOverlay::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The appearance runs only once, even if the widget is shown again.
    if (m_isAnimating)
        return;
    m_isAnimating = true;
    // Raised above the page's other children so the backdrop covers them.
    raise();
    placeCard();
    // A snapshot is taken only when motion is enabled. Otherwise the real card shows from the
    // start.
    if (Motion::isEnabled())
        m_cardImage = m_card->grab();
    // The spring may go a little past 1 before settling.
    Motion::animate(this, m_appearAnimation, 0.0, 1.0, Motion::springDurationMs(AppearResponse),
                    Motion::spring(AppearDamping), [this](double value) { setAppearance(value); });
}

void DeleteConfirmationOverlay::setAppearance(double value)
{
    m_appearance = value;
    // Settled once the animation has ended or when there is none.
    const bool settled = !m_appearAnimation || m_appearAnimation->state() != QAbstractAnimation::Running;
    // While it grows the card is drawn from its picture; then the real one shows.
    m_card->setVisible(settled || m_cardImage.isNull());
    if (settled)
        m_cardImage = QPixmap();
    // Once the card is there, the keyboard is on its safe answer.
    const QWidget* focus = QApplication::focusWidget();
    // Focus moves to Cancel only while the dialog is still presented, and only when focus is not
    // already somewhere inside it.
    if (m_isPresented && m_card->isVisible() && m_cancel && m_cancel->isVisible() && !(focus && isAncestorOf(focus)))
        m_cancel->setFocus(Qt::OtherFocusReason);
    update();
}

void DeleteConfirmationOverlay::placeCard()
{
    if (!m_card)
        return;
    // `heightForWidth` gives a real height for the word-wrapped labels at 360 pixels. When it
    // reports none (0 or less), the size hint's height is used.
    const QSize size(CardWidth,
                     m_card->heightForWidth(CardWidth) > 0 ? m_card->heightForWidth(CardWidth)
                                                           : m_card->sizeHint().height());
    // Centred: the overlay's centre minus half the card's size.
    m_card->setGeometry(QRect(rect().center() - QPoint(size.width() / 2, size.height() / 2), size));
}

void DeleteConfirmationOverlay::followLanguage(LocalizationManager& localization, std::function<Texts()> texts)
{
    LanguageChangeListener::keepAcrossLanguageChange(this);
    // On each language change the builder runs again, and the card is resized and recentred for
    // the new text lengths.
    LanguageChangeListener::follow(this, localization, [this, texts = std::move(texts)] {
        const Texts now = texts();
        m_title->setText(now.title);
        setAccessibleName(now.title);
        m_message->setText(now.message);
        m_cancel->setText(now.cancel);
        m_delete->setText(now.remove);
        m_card->adjustSize();
        placeCard();
    });
}

bool DeleteConfirmationOverlay::event(QEvent* event)
{
    // Moved onto another page (a language change made the page anew): cover that one.
    if (event->type() == QEvent::ParentAboutToChange && parentWidget())
        parentWidget()->removeEventFilter(this);
    if (event->type() == QEvent::ParentChange && parentWidget()) {
        // The new page is watched and covered, with the card recentred on it.
        parentWidget()->installEventFilter(this);
        setGeometry(parentWidget()->rect());
        placeCard();
    }
    return QWidget::event(event);
}

bool DeleteConfirmationOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // Keeps the overlay covering the page and the card centred when the page is resized. The event
    // still passes on.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placeCard();
    }
    return QWidget::eventFilter(watched, event);
}

void DeleteConfirmationOverlay::mousePressEvent(QMouseEvent* event)
{
    // A click on the backdrop cancels; one on the card outside its buttons does nothing.
    if (event->button() == Qt::LeftButton && !m_card->geometry().contains(event->position().toPoint()))
        dismissWithAnimation();
    // Every press is accepted, so no click reaches the page beneath.
    event->accept();
}

void DeleteConfirmationOverlay::keyPressEvent(QKeyEvent* event)
{
    // Escape cancels; other keys go on to the base class.
    if (event->key() == Qt::Key_Escape) {
        dismissWithAnimation();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DeleteConfirmationOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    // The backdrop's alpha is round(255 × 0.4) = 102.
    painter.fillRect(rect(), QColor(0, 0, 0, int(std::round(255 * BackdropOpacity))));

    // Until the appearance begins, the card is drawn at its hidden scale and fully transparent.
    const double appearance = m_isAnimating ? m_appearance : 0.0;
    // Scale runs from 0.8 (hidden) to 1.0 (shown). A spring value of 1.02 gives 1.004, a slight
    // overshoot.
    const qreal scale = HiddenScale + (1.0 - HiddenScale) * appearance;
    const QRectF card = QRectF(m_card->geometry());
    // Clamped so the overshoot cannot raise the opacity past the fade's value.
    painter.setOpacity(m_opacity * std::clamp(appearance, 0.0, 1.0));
    painter.translate(card.center());
    painter.scale(scale, scale);
    painter.translate(-card.center());
    Painting::paintShadow(painter, card, CornerRadius, QColor(0, 0, 0, int(255 * 0.3)), 20, QPointF(0, 10));
    const QPainterPath shape = Painting::roundedRect(card, CornerRadius);
    // Nothing blurs what lies behind on Linux: the material sits on a solid ground,
    // so the page below does not show through the text.
    QColor ground = materialColor(Material::UnderWindowBackground);
    // The ground is made fully opaque so the page does not show through the card's material.
    ground.setAlpha(255);
    painter.fillPath(shape, ground);
    painter.fillPath(shape, materialColor(Material::Thick));
    painter.setPen(QPen(QColor(255, 255, 255, int(255 * 0.2)), 1.0));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a pixel so the 1-pixel border falls on whole pixels.
    painter.drawPath(Painting::roundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), CornerRadius - 0.5));
    // The snapshot is drawn under the same scale transform, so it grows and fades exactly as the
    // card would.
    if (!m_card->isVisible() && !m_cardImage.isNull())
        painter.drawPixmap(card.topLeft(), m_cardImage);
}

} // namespace muralis
