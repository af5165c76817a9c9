#pragma once

#include "app/PageServices.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <chrono>

class QLabel;
class QScrollArea;
class QVariantAnimation;

namespace muralis {

class DonateReasonRow;
class PageContext;
class PaymentCardView;
class QRCodeImageView;
class RoundedBox;
class SymbolView;

// The donation page: a heart that grows while the pointer is over the page, the
// thanks, four reasons to support the program, and the two payment codes, which
// switch to the service's current pictures when those load (QRCodeImageView).
class DonateView final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds ScrollStylingDelay{100};
    static constexpr int ContentSpacing = 32;
    static constexpr int SidePadding = 24;
    static constexpr int BottomPadding = 24;
    static constexpr int HeaderSpacing = 16;
    static constexpr int HeaderPaddingTop = 40;
    static constexpr qreal HeartSize = 64;
    static constexpr qreal HeartHoverScale = 1.1;
    static constexpr int HeartHoverMs = 300;
    static constexpr qreal TitleSize = 28;
    static constexpr int ThanksSpacing = 12;
    static constexpr qreal ThanksTitleSize = 18;
    static constexpr qreal ThanksTextSize = 14;
    static constexpr int ThanksPaddingX = 20;
    static constexpr int ThanksPaddingY = 20;
    static constexpr qreal ThanksCornerRadius = 12;
    static constexpr int ReasonsSpacing = 16;
    static constexpr int ReasonRowSpacing = 12;
    static constexpr qreal SectionTitleSize = 20;
    static constexpr int ReasonsPaddingX = 24;
    static constexpr int ReasonsPaddingY = 20;
    static constexpr qreal ReasonsCornerRadius = 16;
    static constexpr int MethodsSpacing = 20;
    static constexpr int CardsSpacing = 32;

    // The two codes' paths on the service, and the query that names the program.
    static inline const QString WeChatPayPath = QStringLiteral("/payment/paycode/weipay.jpg");
    static inline const QString AlipayPath = QStringLiteral("/payment/paycode/alipay.jpg");
    static inline const QString FromKey = QStringLiteral("from");
    static inline const QString FromValue = QStringLiteral("ovelo_wallpapers");

    DonateView(PageContext& context, QWidget* parent = nullptr);

    // The address of a payment picture under the service base; invalid when no
    // service is configured.
    static QUrl paymentImageUrl(const QString& serviceBase, const QString& path);

    bool isHovered() const { return m_hovered; }
    qreal heartScale() const;
    QScrollArea* scrollArea() const { return m_scrollArea; }
    QRCodeImageView* weChatCode() const { return m_weChat; }
    QRCodeImageView* alipayCode() const { return m_alipay; }
    PaymentCardView* weChatCard() const { return m_weChatCard; }
    PaymentCardView* alipayCard() const { return m_alipayCard; }
    QList<DonateReasonRow*> reasonRows() const { return m_reasons; }

    // The pointer came onto the page or left it.
    void setHovered(bool hovered);

protected:
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildReasons(QWidget* parent);
    QWidget* buildMethods(QWidget* parent);
    void fitThanksBox();

    PageServices m_services;
    QScrollArea* m_scrollArea = nullptr;
    SymbolView* m_heart = nullptr;
    RoundedBox* m_thanksBox = nullptr;
    QLabel* m_thanksTitle = nullptr;
    QLabel* m_thanksText = nullptr;
    QList<DonateReasonRow*> m_reasons;
    QRCodeImageView* m_weChat = nullptr;
    QRCodeImageView* m_alipay = nullptr;
    PaymentCardView* m_weChatCard = nullptr;
    PaymentCardView* m_alipayCard = nullptr;
    bool m_hovered = false;
    QPointer<QVariantAnimation> m_heartAnimation;
};

} // namespace muralis
