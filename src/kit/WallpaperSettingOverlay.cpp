/*
 * Dims the parent and shows a card while a wallpaper is being set, driven by the notice centre's
 * primary notification. The constructor builds the card, hands it to the NoticeOverlay base with
 * setCard and then calls refresh. Each updateCard reads the notice again and switches the top of
 * the card between a progress ring with a percentage label and a spinner, building one and
 * dropping the other. cardGeometry fits the message width first and then takes the card's size
 * from its layout. paintBackdrop and paintTransition draw the dim layer behind the card, and
 * paintTransition also draws the card's snapshot fading and growing in.
 */
#include "kit/WallpaperSettingOverlay.h"

#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "kit/ActivitySpinner.h"
#include "kit/BorderedButton.h"
#include "kit/CircularProgressView.h"
#include "kit/NoticeCardFrame.h"
#include "kit/Palette.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace muralis {

namespace {
constexpr qreal kMessageFontSize = 18;
constexpr qreal kPercentFontSize = 16;
constexpr qreal kShadowOpacity = 0.2;
constexpr qreal kShadowRadius = 30;
constexpr qreal kShadowOffsetY = 15;
// The thick material over the dimmed window: dark, so the white texts stand out.
const QColor kMaterialFill(36, 36, 40, int(0.9 * 255));
// Room kept free on either side of the card for long messages.
constexpr int kOuterMargin = 40;
// However small the window, a long message wraps no narrower than this.
constexpr int kMinimumMessageWidth = 160;

QPalette whiteText(QPalette palette)
{
    palette.setColor(QPalette::WindowText, Qt::white);
    return palette;
}
} // namespace

WallpaperSettingOverlay::WallpaperSettingOverlay(GlobalNotificationManager& notices, QWidget* parent)
    : NoticeOverlay(notices, StackingOrder, SpringResponse, SpringDamping, true, parent)
{
    // The shadow is black at 0.2 opacity, so its alpha is int(0.2 * 255) = 51, with a 30 radius
    // and shifted 15 pixels down.
    m_frame = new NoticeCardFrame({CornerRadius, kMaterialFill, QColor(0, 0, 0, int(kShadowOpacity * 255)),
                                   kShadowRadius, QPointF(0, kShadowOffsetY)},
                                  this);
    m_frame->setPalette(whiteText(m_frame->palette()));
    m_layout = new QVBoxLayout(m_frame);
    m_layout->setSpacing(Spacing);
    // The shadow margins are added so the 40 padding starts inside the drawn card rather than
    // inside the shadow.
    m_layout->setContentsMargins(m_frame->shadowMargins() + QMargins(Padding, Padding, Padding, Padding));

    m_message = new QLabel(m_frame);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setFont(Palette::font(kMessageFontSize, QFont::Medium));
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setWordWrap(true);
    m_layout->addWidget(m_message, 0, Qt::AlignHCenter);

    m_cancel = new BorderedButton(L(QStringLiteral("cancel")), BorderedButton::Prominence::standard,
                                  BorderedButton::ControlSize::large, m_frame);
    m_cancel->setObjectName(QStringLiteral("cancelSettingWallpaper"));
    m_cancel->hide();
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { this->notices().requestSettingWallpaperCancel(); });
    m_layout->addWidget(m_cancel, 0, Qt::AlignHCenter);

    setCard(m_frame);
    refresh();
}

bool WallpaperSettingOverlay::wantsCard() const
{
    const std::optional<NotificationItem> notice = notices().primaryNotification();
    return notice && notice->type == NotificationType::settingWallpaper;
}

void WallpaperSettingOverlay::updateCard()
{
    const std::optional<NotificationItem> notice = notices().primaryNotification();
    if (!notice)
        return;
    // A notice with progress shows the ring, and one without shows the spinner. The widget being
    // replaced is hidden at once, and its pointer is cleared so the next switch builds it again.
    if (notice->progress) {
        if (m_spinner) {
            m_spinner->hide();
            m_spinner->deleteLater();
            m_spinner = nullptr;
        }
        if (!m_progressBox) {
            m_progressBox = new QWidget(m_frame);
            auto* box = new QVBoxLayout(m_progressBox);
            box->setContentsMargins(0, 0, 0, 0);
            box->setSpacing(RingSpacing);
            m_ring = new CircularProgressView(*notice->progress, notice->downloadStats,
                                              notices().downloadTaskPosition(), CircularProgressView::DefaultLineWidth,
                                              CircularProgressView::DefaultSize, m_progressBox);
            box->addWidget(m_ring, 0, Qt::AlignHCenter);
            m_percent = new QLabel(m_progressBox);
            m_percent->setTextFormat(Qt::PlainText);
            m_percent->setFont(Palette::font(kPercentFontSize, QFont::DemiBold));
            box->addWidget(m_percent, 0, Qt::AlignHCenter);
            // Inserted at index 0, so the indicator sits above the message and the Cancel button.
            m_layout->insertWidget(0, m_progressBox, 0, Qt::AlignHCenter);
        }
        // These run on every update, including just after the ring was built with the same values.
        m_ring->setProgress(*notice->progress);
        m_ring->setDownloadStats(notice->downloadStats);
        m_ring->setQueueInfo(notices().downloadTaskPosition());
        m_percent->setText(CircularProgressView::percentText(*notice->progress));
    } else {
        if (m_progressBox) {
            m_progressBox->hide();
            m_progressBox->deleteLater();
            m_progressBox = nullptr;
            m_ring = nullptr;
            m_percent = nullptr;
        }
        if (!m_spinner) {
            m_spinner = new ActivitySpinner(m_frame);
            m_spinner->setColor(Qt::white);
            m_spinner->setScale(SpinnerScale);
            m_layout->insertWidget(0, m_spinner, 0, Qt::AlignHCenter);
        }
    }
    m_message->setText(notice->message);
    announce(notice->message);
    // The label is read from L() again on each update, not only when the button is made.
    m_cancel->setText(L(QStringLiteral("cancel")));
    m_cancel->setVisible(notice->cancellable);
}

void WallpaperSettingOverlay::fitMessage() const
{
    // The message keeps to one line when it fits and wraps, centred, when it does not.
    const QMargins margins = m_layout->contentsMargins();
    // Only the padding counts here, not the shadow. With a width of 800 and padding of 40 on each
    // side, available = 800 - 80 - 80 = 640. With a width of 200 it is -120, which the floor below
    // raises to 160.
    const int available = width() - 2 * kOuterMargin
        - (margins.left() + margins.right() - m_frame->shadowMargins().left() - m_frame->shadowMargins().right());
    const int natural = m_message->fontMetrics().horizontalAdvance(m_message->text()) + 2;
    m_message->setFixedWidth(std::min(natural, std::max(available, kMinimumMessageWidth)));
}

QRect WallpaperSettingOverlay::cardGeometry() const
{
    fitMessage();
    // Sizes of widgets that came or went in this turn are not known to the layouts yet.
    if (m_progressBox)
        m_progressBox->layout()->invalidate();
    if (m_progressBox)
        m_progressBox->updateGeometry();
    QLayout* layout = m_frame->layout();
    layout->invalidate();
    layout->activate();
    // The word-wrapped message makes the height depend on the width, so the height is taken for
    // the hinted width.
    QSize size = layout->sizeHint();
    if (layout->hasHeightForWidth())
        size.setHeight(layout->totalHeightForWidth(size.width()));
    // Centred with integer division: an 800 wide overlay and a 500 wide card give x = 150.
    return {QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}

void WallpaperSettingOverlay::paintBackdrop(QPainter& painter)
{
    // A DimOpacity of 0.7 gives alpha int(0.7 * 255) = 178.
    painter.fillRect(rect(), QColor(0, 0, 0, int(DimOpacity * 255)));
}

void WallpaperSettingOverlay::paintTransition(QPainter& painter, qreal amount, const QPixmap& snapshot,
                                              const QRect& geometry)
{
    // Fades in while growing from 0.8 of its size about its centre.
    const qreal opacity = std::clamp(amount, 0.0, 1.0);
    // The dim follows the clamped amount: at 0.5 the alpha is int(0.7 * 0.5 * 255) = 89.
    painter.fillRect(rect(), QColor(0, 0, 0, int(DimOpacity * opacity * 255)));
    // The scale uses the unclamped amount. It is 0.8 at 0 and 1 at 1, and an amount above 1 grows
    // the card past its size while the opacity stays at 1.
    const qreal scale = InitialScale + (1.0 - InitialScale) * amount;
    painter.setOpacity(opacity);
    // Translating to the centre, scaling, and translating back grows the card about its centre
    // instead of its top-left corner.
    painter.translate(QRectF(geometry).center());
    painter.scale(scale, scale);
    painter.translate(-QRectF(geometry).center());
    painter.drawPixmap(geometry.topLeft(), snapshot);
}

bool WallpaperSettingOverlay::showsSpinner() const
{
    return isCardShown() && m_spinner;
}

QStringList WallpaperSettingOverlay::texts() const
{
    if (!isCardShown())
        return {};
    QStringList result;
    // The percentage comes first, matching its place above the message.
    if (m_percent)
        result << m_percent->text();
    result << m_message->text();
    return result;
}

} // namespace muralis
