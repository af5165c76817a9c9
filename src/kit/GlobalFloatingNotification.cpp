/*
 * Builds the floating notice card and keeps it in step with the manager's primary notice. The
 * constructor lays out an indicator holder beside a text column inside a shadowed frame and hands
 * the frame to the overlay. The NoticeOverlay overrides decide whether a card is wanted, fill it,
 * size and place it, and paint its slide-in. updateCard picks one indicator, lets showIndicator
 * drop the others, and shows only the text rows that suit the notice. cardGeometry calls
 * fitMessage first so the message width is fixed before the layout is measured, and cardChanged
 * keeps the covered area in step with the frame.
 */
#include "kit/GlobalFloatingNotification.h"

#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "kit/ActivitySpinner.h"
#include "kit/CircularProgressView.h"
#include "kit/NoticeCardFrame.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace muralis {

namespace {
constexpr qreal kMessageFontSize = 14;
constexpr qreal kTimesFontSize = 11;
constexpr qreal kDetailFontSize = 12;
constexpr qreal kWarningFontSize = 16;
constexpr qreal kDoneSymbolSize = 20;
constexpr qreal kShadowOpacity = 0.12;
constexpr qreal kShadowRadius = 16;
constexpr qreal kShadowOffsetY = 8;
constexpr qreal kMaterialOpacity = 0.92;
// The flexible space beside the card keeps at least this much room.
constexpr int kMinimumLeadingSpace = 8;
// However small the window, a long message wraps no narrower than this.
constexpr int kMinimumMessageWidth = 120;

// The filled warning sign, drawn at the size of a 16 pixel glyph.
class WarningSign final : public QWidget {
public:
    explicit WarningSign(QWidget* parent) : QWidget(parent)
    {
        // Rounded up so that the fixed size never cuts off part of the drawn glyph.
        const QSizeF size = Painting::symbolSize(Painting::DrawnSymbol::warningTriangleFilled, kWarningFontSize);
        setFixedSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The symbol fills the whole widget, which was sized to it above.
        Painting::paintSymbol(p, Painting::DrawnSymbol::warningTriangleFilled, rect(), Palette::red());
    }
};

// Plain text, so a notice's message is never read as rich text.
QLabel* makeLabel(QWidget* parent, qreal pixelSize, QFont::Weight weight = QFont::Normal)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Palette::font(pixelSize, weight));
    return label;
}

// Only WindowText is set, which is the role a QLabel draws its text in.
void colourLabel(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// Recomputed in updateCard, so a palette change also reaches the card's fill.
QColor materialFill(const QWidget* widget)
{
    QColor fill = widget->palette().color(QPalette::Window);
    fill.setAlphaF(kMaterialOpacity);
    return fill;
}
} // namespace

GlobalFloatingNotification::GlobalFloatingNotification(GlobalNotificationManager& notices, QWidget* parent)
    : NoticeOverlay(notices, StackingOrder, SpringResponse, SpringDamping, false, parent)
{
    // The shadow is black at alpha int(0.12 * 255) = 30, blurred over 16 pixels and dropped 8
    // pixels down.
    m_frame = new NoticeCardFrame({CornerRadius, materialFill(this), QColor(0, 0, 0, int(kShadowOpacity * 255)),
                                   kShadowRadius, QPointF(0, kShadowOffsetY)},
                                  this);
    auto* row = new QHBoxLayout(m_frame);
    row->setSpacing(Spacing);
    // The shadow margins come first, so the padding of 16 by 12 is measured from the visible card
    // and not from the frame's outer edge.
    row->setContentsMargins(m_frame->shadowMargins()
                            + QMargins(HorizontalPadding, VerticalPadding, HorizontalPadding, VerticalPadding));

    m_indicatorHolder = new QWidget(m_frame);
    auto* holderLayout = new QHBoxLayout(m_indicatorHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    // After showIndicator has run, the holder's layout shows exactly one indicator, centred
    // against the text column.
    row->addWidget(m_indicatorHolder, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(TextSpacing);
    m_message = makeLabel(m_frame, kMessageFontSize, QFont::Medium);
    // Wrapping works only once fitMessage has given the label a fixed width.
    m_message->setWordWrap(true);
    column->addWidget(m_message, 0, Qt::AlignLeft);

    m_timesRow = new QWidget(m_frame);
    auto* times = new QHBoxLayout(m_timesRow);
    times->setContentsMargins(0, 0, 0, 0);
    times->setSpacing(Spacing);
    m_elapsed = makeLabel(m_timesRow, kTimesFontSize);
    m_remaining = makeLabel(m_timesRow, kTimesFontSize);
    times->addWidget(m_elapsed, 0, Qt::AlignVCenter);
    times->addWidget(m_remaining, 0, Qt::AlignVCenter);
    column->addWidget(m_timesRow, 0, Qt::AlignLeft);

    m_percent = makeLabel(m_frame, kDetailFontSize);
    column->addWidget(m_percent, 0, Qt::AlignLeft);
    m_totalTasks = makeLabel(m_frame, kDetailFontSize);
    column->addWidget(m_totalTasks, 0, Qt::AlignLeft);
    row->addLayout(column);

    setCard(m_frame);
    // Fills the card from the current state straight away instead of waiting for the next change.
    refresh();
}

bool GlobalFloatingNotification::wantsCard() const
{
    // A card is wanted only while the manager has a primary notice that m_shownElsewhere does not
    // claim.
    return notices().primaryNotification(m_shownElsewhere).has_value();
}

void GlobalFloatingNotification::showIndicator(QWidget* indicator)
{
    // Every indicator other than the chosen one is hidden, scheduled for deletion and nulled, so
    // it is recreated fresh the next time it is needed. The chosen one is kept, so a spinner that
    // only changes tint keeps running.
    const auto drop = [indicator](auto& current) {
        if (current && current != indicator) {
            // A ring that leaves the card is gone; a new one grows again from nothing.
            current->hide();
            current->deleteLater();
            current = nullptr;
        }
    };
    drop(m_spinner);
    drop(m_ring);
    drop(m_warning);
    drop(m_done);
    // A negative index means the indicator is not in the layout yet, so it is added only once
    // however often it is shown.
    if (m_indicatorHolder->layout()->indexOf(indicator) < 0)
        m_indicatorHolder->layout()->addWidget(indicator);
    indicator->show();
}

void GlobalFloatingNotification::updateCard()
{
    const std::optional<NotificationItem> notice = notices().primaryNotification(m_shownElsewhere);
    // Without a notice, the card keeps whatever it showed last.
    if (!notice)
        return;
    m_frame->setFill(materialFill(this));

    // Creates one spinner lazily and reuses it, only changing its tint: blue for searching, green
    // for a download without progress, orange for setting a wallpaper.
    const auto spinner = [this](const QColor& tint) -> QWidget* {
        if (!m_spinner) {
            m_spinner = new ActivitySpinner(m_indicatorHolder);
            m_spinner->setScale(SpinnerScale);
        }
        m_spinner->setColor(tint);
        return m_spinner;
    };
    switch (notice->type) {
    case NotificationType::searching:
        showIndicator(spinner(Palette::blue()));
        break;
    case NotificationType::downloading:
        // Success is checked before progress, so a finished download shows the check mark even
        // though it still has a progress value.
        if (notices().isSuccess(*notice)) {
            // Done: a check mark, not a ring at its end.
            if (!m_done)
                m_done = new SymbolView(QStringLiteral("checkmark.circle.fill"), kDoneSymbolSize, Palette::green(),
                                        m_indicatorHolder);
            showIndicator(m_done);
        } else if (notice->progress) {
            // The ring is built once from the first values; the three setters below keep it
            // current on every later update.
            if (!m_ring)
                m_ring = new CircularProgressView(
                    *notice->progress, notice->downloadStats, notices().downloadTaskPosition(),
                    CircularProgressView::DefaultLineWidth, CircularProgressView::DefaultSize, m_indicatorHolder);
            m_ring->setProgress(*notice->progress);
            m_ring->setDownloadStats(notice->downloadStats);
            m_ring->setQueueInfo(notices().downloadTaskPosition());
            showIndicator(m_ring);
        } else {
            showIndicator(spinner(Palette::green()));
        }
        break;
    case NotificationType::settingWallpaper:
        showIndicator(spinner(Palette::orange()));
        break;
    case NotificationType::error:
        if (!m_warning)
            m_warning = new WarningSign(m_indicatorHolder);
        showIndicator(m_warning);
        break;
    }

    // A successful download counts as not downloading, so none of the three detail rows shows for
    // it.
    const bool downloading = notice->type == NotificationType::downloading && !notices().isSuccess(*notice);
    colourLabel(m_message, Palette::primaryText(this));
    m_message->setText(notice->message);
    announce(notice->message);

    const bool withTimes = downloading && notice->downloadStats;
    if (withTimes) {
        // As of the notice's last update, on the program's clock.
        m_elapsed->setText(labelledValue(L(QStringLiteral("elapsed_time")),
                                         notice->downloadStats->formattedElapsedTime(notice->startTime)));
        m_remaining->setText(
            labelledValue(L(QStringLiteral("remaining_time")), notice->downloadStats->formattedRemainingTime()));
        colourLabel(m_elapsed, Palette::secondaryText(this));
        colourLabel(m_remaining, Palette::secondaryText(this));
    }
    m_timesRow->setVisible(withTimes);

    // Requiring no stats here means the percentage and the time row never show together.
    const bool withPercent = downloading && !notice->downloadStats && notice->progress;
    if (withPercent) {
        m_percent->setText(CircularProgressView::percentText(*notice->progress));
        colourLabel(m_percent, Palette::secondaryText(this));
    }
    m_percent->setVisible(withPercent);

    const int downloads = notices().averageDownloadProgress().count;
    // For example, with three downloads the row shows the total_tasks text with 3; a single
    // download shows no total.
    const bool withTotal = downloading && downloads >= 2;
    if (withTotal) {
        m_totalTasks->setText(L(QStringLiteral("total_tasks"), downloads));
        colourLabel(m_totalTasks, Palette::secondaryText(this));
    }
    m_totalTasks->setVisible(withTotal);
}

void GlobalFloatingNotification::fitMessage() const
{
    // The frame's contents margins include the shadow, so the shadow is subtracted again below to
    // leave only the horizontal padding.
    const QMargins margins = m_frame->layout()->contentsMargins();
    const int indicatorWidth = m_indicatorHolder->sizeHint().width();
    // For example, in a 400 pixel layer at edge distance 24, the card has 400 - 24 - 8 = 368; with
    // 16 of padding on each side, a 20 pixel indicator and 12 of spacing, 304 is left for the
    // message.
    int cardRoom = width() - m_edgeDistance - kMinimumLeadingSpace;
    if (m_maximumWidth > 0)
        cardRoom = std::min(cardRoom, m_maximumWidth);
    const int available = cardRoom - (margins.left() - m_frame->shadowMargins().left())
        - (margins.right() - m_frame->shadowMargins().right()) - indicatorWidth - Spacing;
    const int natural = m_message->fontMetrics().horizontalAdvance(m_message->text()) + 2;
    // A short message keeps its natural width; a longer one is capped at the available width and
    // wraps there. However narrow the layer, the width never falls below 120.
    m_message->setFixedWidth(std::min(natural, std::max(available, kMinimumMessageWidth)));
}

QRect GlobalFloatingNotification::cardGeometry() const
{
    // The message wraps only where the window is too narrow for it.
    fitMessage();
    // Sizes of widgets that came or went in this turn are not known to the layouts yet.
    m_indicatorHolder->layout()->invalidate();
    m_indicatorHolder->updateGeometry();
    QLayout* layout = m_frame->layout();
    layout->invalidate();
    layout->activate();
    QSize size = layout->sizeHint();
    // A wrapped message is taller the narrower it is, so the height is taken for the width
    // actually used.
    if (layout->hasHeightForWidth())
        size.setHeight(layout->totalHeightForWidth(size.width()));
    const QMargins shadow = m_frame->shadowMargins();
    const int cardWidth = size.width() - shadow.left() - shadow.right();
    const int cardHeight = size.height() - shadow.top() - shadow.bottom();
    // At the bottom trailing corner (the right one, the left one in a right-to-left
    // window), or the top leading one.
    const bool atLeft = (m_corner == Corner::topLeading) != isRightToLeft();
    // For example, in a 1000 pixel wide layer with edge distance 24, a 300 pixel card at the right
    // has its left edge at 676.
    const int cardLeft = atLeft ? m_edgeDistance : width() - m_edgeDistance - cardWidth;
    const int cardTop = m_corner == Corner::topLeading ? m_edgeDistance : height() - m_edgeDistance - cardHeight;
    const QPoint cardTopLeft(cardLeft, cardTop);
    // The returned rectangle starts outside the card by the shadow margins, so the visible card
    // sits exactly at the edge distance.
    return {cardTopLeft - QPoint(shadow.left(), shadow.top()), size};
}

void GlobalFloatingNotification::paintTransition(QPainter& painter, qreal amount, const QPixmap& snapshot,
                                                 const QRect& geometry)
{
    // Slides in from its own edge of the window while fading in.
    const qreal cardLeft = geometry.x() + m_frame->shadowMargins().left();
    const qreal cardRight = geometry.right() + 1 - m_frame->shadowMargins().right();
    const bool fromLeft = (m_corner == Corner::topLeading) != isRightToLeft();
    // At amount 0, a card from the left is moved by its right edge, so it ends at x = 0. A card
    // from the right is moved until its left edge meets the layer's right edge. At amount 1 the
    // offset is 0.
    const qreal offset = (1.0 - amount) * (fromLeft ? -cardRight : width() - cardLeft);
    // Opacity is clamped to 0..1, while the offset follows amount unclamped.
    painter.setOpacity(std::clamp(amount, 0.0, 1.0));
    painter.drawPixmap(QPointF(geometry.x() + offset, geometry.y()), snapshot);
}

void GlobalFloatingNotification::changeEvent(QEvent* event)
{
    NoticeOverlay::changeEvent(event);
    // The fill and every label colour come from the palette, so refilling the card recolours it.
    if (event->type() == QEvent::PaletteChange && isCardShown())
        updateCard();
    // A language read the other way moves the card to the window's other corner.
    if (event->type() == QEvent::LayoutDirectionChange && isCardShown())
        refresh();
}

QRect GlobalFloatingNotification::coveredArea() const
{
    return m_coveredArea;
}

void GlobalFloatingNotification::setShownElsewhere(std::function<bool(const QString& key)> shownElsewhere)
{
    m_shownElsewhere = std::move(shownElsewhere);
    refresh();
}

void GlobalFloatingNotification::setPlace(Corner corner, int edgeDistance, int maximumWidth)
{
    // An unchanged place returns early, so a repeated call does not refresh the card.
    if (corner == m_corner && edgeDistance == m_edgeDistance && maximumWidth == m_maximumWidth)
        return;
    m_corner = corner;
    m_edgeDistance = edgeDistance;
    m_maximumWidth = maximumWidth;
    if (isCardShown())
        refresh();
}

void GlobalFloatingNotification::cardChanged()
{
    // Where the card is (or slides to), without the room of its shadow.
    const QRect covered = isCardShown() ? m_frame->geometry().marginsRemoved(m_frame->shadowMargins()) : QRect();
    if (covered == m_coveredArea)
        return;
    m_coveredArea = covered;
    // Emitted only when the area really changes.
    emit coveredAreaChanged();
}

QString GlobalFloatingNotification::indicatorKind() const
{
    if (!isCardShown())
        return {};
    // After showIndicator has run, only the chosen indicator is still non-null, so at most one of
    // these checks can succeed.
    if (m_ring && !m_ring->isHidden())
        return QStringLiteral("ring");
    if (m_done && !m_done->isHidden())
        return QStringLiteral("done");
    if (m_spinner && !m_spinner->isHidden())
        return QStringLiteral("spinner");
    if (m_warning && !m_warning->isHidden())
        return QStringLiteral("warning");
    return {};
}

QColor GlobalFloatingNotification::spinnerTint() const
{
    // An invalid colour if no spinner exists.
    return m_spinner ? m_spinner->color() : QColor();
}

QStringList GlobalFloatingNotification::texts() const
{
    if (!isCardShown())
        return {};
    // The message comes first, then the visible rows in the order they appear on the card.
    QStringList result{m_message->text()};
    if (!m_timesRow->isHidden())
        result << m_elapsed->text() << m_remaining->text();
    for (QLabel* label : {m_percent, m_totalTasks})
        if (!label->isHidden())
            result << label->text();
    return result;
}

} // namespace muralis
