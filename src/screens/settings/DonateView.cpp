/*
 * Assembles the donation page inside a scroll area. The header holds a heart, a title and a thanks
 * box. Below come a card of four reasons and two payment-code cards, whose image URLs are built
 * from the configured service base. Hovering the page animates the heart's scale. Showing the page
 * fits the thanks box and schedules scroll-bar styling. An event filter on the viewport refits the
 * box on every resize.
 */
#include "screens/settings/DonateView.h"

#include "app/MenuItem.h"
#include "app/PageContext.h"
#include "app/PageServices.h"
#include "base/AppConfig.h"
#include "catalog/ThumbnailCache.h"
#include "core/LocalizationManager.h"
#include "kit/Labels.h"
#include "kit/Motion.h"
#include "kit/Palette.h"
#include "kit/ScrollViewStyling.h"
#include "kit/SymbolView.h"
#include "platform/Scheduler.h"
#include "screens/settings/DonateReasonRow.h"
#include "screens/settings/PaymentCardView.h"
#include "screens/settings/QRCodeImageView.h"
#include "screens/settings/RoundedBox.h"

#include <QEnterEvent>
#include <QLabel>
#include <QScrollArea>
#include <QShowEvent>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <algorithm>

namespace muralis {

DonateView::DonateView(PageContext& context, QWidget* parent) : QWidget(parent), m_services(context.services())
{
    setObjectName(QStringLiteral("donateView"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Needed so that enter and leave events reach this widget and drive the heart animation.
    setAttribute(Qt::WA_Hover);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    m_scrollArea = makeClearScrollArea(QStringLiteral("donateScroll"), this);
    root->addWidget(m_scrollArea);

    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(SidePadding, 0, SidePadding, BottomPadding);
    column->setSpacing(ContentSpacing);
    column->addWidget(buildHeader(content));
    column->addWidget(buildReasons(content));
    column->addWidget(buildMethods(content));
    column->addStretch(1);
    setClearContent(m_scrollArea, content);
    nameScrollBars(m_scrollArea, MenuItems::title(MenuItem::donate));
    // Watches the viewport rather than this widget, because the thanks box's width follows the
    // viewport's width.
    m_scrollArea->viewport()->installEventFilter(this);
}

QUrl DonateView::paymentImageUrl(const QString& serviceBase, const QString& path)
{
    // Trims whitespace and every trailing slash before the path is appended. A base ending in two
    // slashes loses both.
    QString base = serviceBase.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    // A base that is empty after trimming yields an invalid URL, not one made of the path alone.
    if (base.isEmpty())
        return {};
    // StrictMode rejects malformed input, so the result becomes invalid rather than repaired.
    QUrl url(base + path, QUrl::StrictMode);
    QUrlQuery query;
    // The new query replaces any query the joined string carried and holds only the FromKey pair.
    query.addQueryItem(FromKey, FromValue);
    url.setQuery(query);
    // Callers get an invalid URL whenever parsing failed, never a partly parsed one.
    return url.isValid() ? url : QUrl();
}

QWidget* DonateView::buildHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("donateHeader"));
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, HeaderPaddingTop, 0, 0);
    layout->setSpacing(HeaderSpacing);
    m_heart = new SymbolView(QStringLiteral("heart.fill"), HeartSize, Palette::red(), header);
    // Room for the heart at its hover size.
    const int room = qCeil(HeartSize * HeartHoverScale);
    // The heart's frame is fixed at its hover size, so the layout does not move while the scale
    // animates.
    m_heart->setFixedSize(room, room);
    layout->addWidget(m_heart, 0, Qt::AlignHCenter);
    QLabel* title = makePlainLabel(L(QStringLiteral("donate_us")), Palette::font(TitleSize, QFont::Bold),
                                   Palette::primaryLabel(), header);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);

    // The width is set later by fitThanksBox; until then the box takes whatever width its layout
    // gives it.
    m_thanksBox = new RoundedBox({ThanksCornerRadius, Palette::withOpacity(Palette::accent(), 0.1)}, header);
    m_thanksBox->setObjectName(QStringLiteral("thanksBox"));
    auto* thanks = new QVBoxLayout(m_thanksBox);
    thanks->setContentsMargins(ThanksPaddingX, ThanksPaddingY, ThanksPaddingX, ThanksPaddingY);
    thanks->setSpacing(ThanksSpacing);
    m_thanksTitle = makePlainLabel(L(QStringLiteral("thank_supporters")), Palette::font(ThanksTitleSize, QFont::Medium),
                                   Palette::primaryLabel(), m_thanksBox);
    m_thanksTitle->setAlignment(Qt::AlignHCenter);
    // Wrapping lets fitThanksBox narrow the box below the texts' one-line widths.
    m_thanksTitle->setWordWrap(true);
    thanks->addWidget(m_thanksTitle);
    m_thanksText = makePlainLabel(L(QStringLiteral("support_encouragement")), Palette::font(ThanksTextSize),
                                  Palette::secondaryLabel(), m_thanksBox);
    m_thanksText->setAlignment(Qt::AlignHCenter);
    m_thanksText->setWordWrap(true);
    thanks->addWidget(m_thanksText);
    layout->addWidget(m_thanksBox, 0, Qt::AlignHCenter);
    return header;
}

QWidget* DonateView::buildReasons(QWidget* parent)
{
    auto* card = new RoundedBox({ReasonsCornerRadius, materialColor(Material::UltraThin),
                                 Palette::withOpacity(Palette::secondaryLabel(), 0.1), 1},
                                parent);
    card->setObjectName(QStringLiteral("reasonsCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(ReasonsPaddingX, ReasonsPaddingY, ReasonsPaddingX, ReasonsPaddingY);
    layout->setSpacing(ReasonsSpacing);
    layout->addWidget(makePlainLabel(L(QStringLiteral("why_support")), Palette::font(SectionTitleSize, QFont::DemiBold),
                                     Palette::primaryLabel(), card));
    auto* row = new QHBoxLayout;
    row->setSpacing(ReasonRowSpacing);
    // Each entry pairs a symbol name with the localization keys for its title and description.
    const struct {
        const char* icon;
        const char* title;
        const char* description;
    } reasons[] = {
        {"server.rack", "server_maintenance", "server_maintenance_desc"},
        {"hammer.fill", "feature_development", "feature_development_desc"},
        {"photo.stack", "wallpaper_resources", "wallpaper_resources_desc"},
        {"person.2.fill", "team_support", "team_support_desc"},
    };
    for (const auto& reason : reasons) {
        auto* rowCard = new DonateReasonRow(QLatin1String(reason.icon), L(QLatin1String(reason.title)),
                                            L(QLatin1String(reason.description)), card);
        m_reasons.append(rowCard);
        // Stretch 1 on each card, together with the Ignored horizontal policy in DonateReasonRow,
        // gives the four cards equal widths.
        row->addWidget(rowCard, 1);
    }
    layout->addLayout(row);
    return card;
}

QWidget* DonateView::buildMethods(QWidget* parent)
{
    auto* methods = new QWidget(parent);
    methods->setObjectName(QStringLiteral("supportMethods"));
    auto* layout = new QVBoxLayout(methods);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(MethodsSpacing);
    QLabel* title = makePlainLabel(L(QStringLiteral("support_methods")),
                                   Palette::font(SectionTitleSize, QFont::DemiBold), Palette::primaryLabel(), methods);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);

    // Both payment views share the same service base, thumbnail cache and scheduler; only the path
    // differs between them.
    const QString base = m_services.config().serviceBase;
    Scheduler& scheduler = m_services.scheduler();
    m_weChat = new QRCodeImageView(QStringLiteral("wechat_qr"), QStringLiteral("wechat_pay"),
                                   paymentImageUrl(base, WeChatPayPath), m_services.thumbnails(), scheduler);
    m_weChat->setObjectName(QStringLiteral("weChatCode"));
    m_alipay = new QRCodeImageView(QStringLiteral("alipay_qr"), QStringLiteral("alipay"),
                                   paymentImageUrl(base, AlipayPath), m_services.thumbnails(), scheduler);
    m_alipay->setObjectName(QStringLiteral("alipayCode"));
    m_weChatCard = new PaymentCardView(m_weChat, Palette::green(), methods);
    m_alipayCard = new PaymentCardView(m_alipay, Palette::blue(), methods);
    auto* cards = new QHBoxLayout;
    cards->setSpacing(CardsSpacing);
    // Stretches on both sides centre the two payment cards in the row.
    cards->addStretch(1);
    cards->addWidget(m_weChatCard, 0, Qt::AlignVCenter);
    cards->addWidget(m_alipayCard, 0, Qt::AlignVCenter);
    cards->addStretch(1);
    layout->addLayout(cards);
    return methods;
}

qreal DonateView::heartScale() const
{
    return m_heart->scale();
}

void DonateView::setHovered(bool hovered)
{
    // Ignores repeats, so an enter event while already hovered does not restart the animation.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // Starts from the current scale, so leaving mid-grow shrinks from wherever the heart is.
    // m_heartAnimation holds the running animation.
    Motion::animate(this, m_heartAnimation, m_heart->scale(), hovered ? HeartHoverScale : 1.0, HeartHoverMs,
                    Motion::easeInOut(), [this](double scale) { m_heart->setScale(scale); });
}

void DonateView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void DonateView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void DonateView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous shows, which come from the window system, skip both steps. Only shows triggered
    // by the program refit the box and restyle.
    if (event->spontaneous())
        return;
    fitThanksBox();
    // Scroll-view styling runs after ScrollStylingDelay, once the page sits in its window.
    m_services.scheduler().runLater(ScrollStylingDelay, this, [] { styleKeyWindowScrollViews(); });
}

void DonateView::fitThanksBox()
{
    // The box hugs its texts, and wraps them when the page is narrower.
    const int room = m_scrollArea->viewport()->width() - 2 * SidePadding;
    // The wider of the two single-line texts, plus both paddings, plus 2 spare pixels. For
    // example, texts of 300 and 260 with padding 16 give 334. With only 280 of room, the box takes
    // 280 and its texts wrap.
    const int natural = std::max(QFontMetrics(m_thanksTitle->font()).horizontalAdvance(m_thanksTitle->text()),
                                 QFontMetrics(m_thanksText->font()).horizontalAdvance(m_thanksText->text()))
        + 2 * ThanksPaddingX + 2;
    // The lower bound of 0 keeps the width valid when the viewport is narrower than both side
    // paddings together.
    m_thanksBox->setFixedWidth(std::max(0, std::min(natural, room)));
}

bool DonateView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scrollArea->viewport() && event->type() == QEvent::Resize)
        fitThanksBox();
    // Passes every event on, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

} // namespace muralis
