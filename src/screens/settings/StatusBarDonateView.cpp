/*
 * Lays out the donation window's content as one scrolling column. It holds a centred heart, title
 * and thanks line, a thanks section, the "why support" heading over four reason rows, the two
 * payment pictures side by side with captions, and a dimmed footer. Every text is looked up with L
 * once, at construction. The content widget is translucent, so the background that paintEvent
 * fills shows behind every section.
 */
#include "screens/settings/StatusBarDonateView.h"

#include "core/LocalizationManager.h"
#include "kit/Labels.h"
#include "kit/Palette.h"
#include "kit/ScrollViewStyling.h"
#include "kit/SymbolView.h"
#include "screens/settings/AppImageView.h"
#include "screens/settings/StatusBarDonateReasonRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace muralis {

StatusBarDonateView::StatusBarDonateView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("statusBarDonateView"));
    // Makes a plain label parented to the view and sets its wrapping. Wrapping is off only for the
    // one-line title and the payment captions.
    const auto label = [this](const QString& value, const QFont& font, const QColor& color, bool wrap) {
        QLabel* result = makePlainLabel(value, font, color, this);
        result->setWordWrap(wrap);
        return result;
    };

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // The column scrolls, so a long translation or a short window still reaches the footer.
    QScrollArea* scroll = makeClearScrollArea(QStringLiteral("statusBarDonateScroll"), this);
    root->addWidget(scroll);

    // Labels from the helper start as children of the view. Adding them to layouts under content's
    // column moves them into content, the widget that scrolls.
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(content);
    // Only vertical padding here. The thanks and reasons layouts add SectionPaddingX themselves,
    // so the header and the payment row stay centred over the full width.
    column->setContentsMargins(0, PaddingY, 0, PaddingY);
    column->setSpacing(Spacing);

    auto* header = new QVBoxLayout;
    header->setSpacing(HeaderSpacing);
    header->addWidget(new SymbolView(QStringLiteral("heart.fill"), HeartSize, Palette::pink(), content), 0,
                      Qt::AlignHCenter);
    QLabel* title
        = label(L(QStringLiteral("donate_us")), Palette::font(TitleSize, QFont::Bold), Palette::primaryLabel(), false);
    title->setAlignment(Qt::AlignHCenter);
    header->addWidget(title);
    QLabel* thankSupport
        = label(L(QStringLiteral("thank_support")), Palette::font(SubheadlineSize), Palette::secondaryLabel(), true);
    thankSupport->setAlignment(Qt::AlignHCenter);
    header->addWidget(thankSupport);
    column->addLayout(header);

    auto* thanks = new QVBoxLayout;
    thanks->setContentsMargins(SectionPaddingX, 0, SectionPaddingX, 0);
    thanks->setSpacing(ThanksSpacing);
    thanks->addWidget(label(L(QStringLiteral("thank_using_app")), Palette::font(HeadlineSize, QFont::DemiBold),
                            Palette::primaryLabel(), true));
    thanks->addWidget(
        label(L(QStringLiteral("support_motivation")), Palette::font(BodySize), Palette::secondaryLabel(), true));
    column->addLayout(thanks);

    auto* reasons = new QVBoxLayout;
    reasons->setContentsMargins(SectionPaddingX, 0, SectionPaddingX, 0);
    reasons->setSpacing(ReasonsSpacing);
    reasons->addWidget(label(L(QStringLiteral("why_support")), Palette::font(HeadlineSize, QFont::DemiBold),
                             Palette::primaryLabel(), true));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(ReasonRowsSpacing);
    // Each entry is a symbol name and two localization keys, the title and its description. The
    // rows appear in this order.
    const struct {
        const char* icon;
        const char* title;
        const char* description;
    } items[] = {
        {"server.rack", "server_maintenance", "server_maintenance_desc"},
        {"arrow.triangle.2.circlepath", "feature_updates", "feature_updates_desc"},
        {"photo.stack", "content_expansion", "content_expansion_desc"},
        {"wrench.and.screwdriver", "technical_support", "technical_support_desc"},
    };
    for (const auto& item : items)
        rows->addWidget(new StatusBarDonateReasonRow(QLatin1String(item.icon), L(QLatin1String(item.title)),
                                                     L(QLatin1String(item.description)), content));
    reasons->addLayout(rows);
    column->addLayout(reasons);

    auto* codes = new QHBoxLayout;
    codes->setContentsMargins(0, CodesPaddingTop, 0, 0);
    codes->setSpacing(CodesSpacing);
    codes->addStretch(1);
    // Builds one column per payment picture. The image name is also the picture's object name. The
    // stretches on both sides centre the pair, CodesSpacing apart.
    for (const auto& [image, caption] : {std::pair{"wechat_qr", "wechat_pay"}, std::pair{"alipay_qr", "alipay"}}) {
        auto* code = new QVBoxLayout;
        code->setSpacing(CodeSpacing);
        auto* picture = new AppImageView(QLatin1String(image), CodeSize, CodeCornerRadius, Qt::white, content);
        picture->setObjectName(QLatin1String(image));
        // The picture holds no text; too small for the note, it tells it on hover.
        picture->setToolTip(L(QStringLiteral("payment_account_not_configured")));
        code->addWidget(picture, 0, Qt::AlignHCenter);
        QLabel* name = label(L(QLatin1String(caption)), Palette::font(CaptionSize), Palette::secondaryLabel(), false);
        name->setAlignment(Qt::AlignHCenter);
        code->addWidget(name);
        codes->addLayout(code);
    }
    codes->addStretch(1);
    column->addLayout(codes);

    QLabel* footer = label(L(QStringLiteral("scan_qr_support")), Palette::font(CaptionSize),
                           Palette::withOpacity(Palette::secondaryLabel(), 0.8), true);
    footer->setAlignment(Qt::AlignHCenter);
    footer->setContentsMargins(0, FooterPaddingTop, 0, 0);
    column->addWidget(footer);
    // The trailing stretch keeps the column packed at the top when the window is taller than the
    // content.
    column->addStretch(1);

    setClearContent(scroll, content);
}

void StatusBarDonateView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Fills the whole view with the under-window material colour, seen through the translucent
    // content.
    painter.fillRect(rect(), materialColor(Material::UnderWindowBackground));
}

} // namespace muralis
