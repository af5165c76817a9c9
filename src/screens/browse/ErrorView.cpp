/*
 * Builds a status card for a failure: an orange warning symbol, the message sized to its widest
 * line, and a retry button that calls `retry` when that callback is set. With `openKeySettings` a
 * second button of the same kind comes before retry, and the two sit side by side in a centred
 * row. Both are RetryButtons, which paint an orange gradient and glow inside a margin kept for the
 * shadow and size themselves to their text.
 */
#include "screens/browse/ErrorView.h"

#include "core/LocalizationManager.h"
#include "kit/FocusRing.h"
#include "kit/Labels.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace muralis {

namespace {

constexpr qreal kErrorSymbolSize = 56;
constexpr qreal kErrorMessageSize = 18;
constexpr int MessageMaxWidth = 560;
constexpr qreal ButtonTextSize = 16;
constexpr int ButtonPaddingX = 24;
constexpr int ButtonPaddingY = 12;
constexpr qreal ButtonRadius = 16;
constexpr qreal ButtonShadowRadius = 8;
constexpr qreal ButtonShadowOffsetY = 4;
constexpr int ButtonSpacing = 12;
// The contrast target against white text for the wash's far end; its start uses 4.6 + 0.6 = 5.2.
constexpr double kTitleContrast = 4.6;

// Frosted button with an orange wash and an orange glow.
class RetryButton final : public QAbstractButton {
public:
    explicit RetryButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFont(Palette::font(ButtonTextSize, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFocusPolicy(Qt::TabFocus);
        const int m = margin();
        // The focus ring gets the same margin that paintEvent insets the button by.
        FocusRing::setShape(this, QMarginsF(m, m, m, m), ButtonRadius);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        const int m = margin();
        // For a text 50 wide and a margin of 12, the width is 50 + 48 + 24 = 122.
        return {metrics.horizontalAdvance(text()) + 2 * ButtonPaddingX + 2 * m,
                metrics.height() + 2 * ButtonPaddingY + 2 * m};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int m = margin();
        // The button is painted inside the shadow margin; the margin is left for the glow.
        const QRectF r = QRectF(rect()).adjusted(m, m, -m, -m);
        const QColor orange = Palette::orange();
        Painting::paintShadow(painter, r, ButtonRadius, Palette::withOpacity(orange, 0.3), ButtonShadowRadius,
                              {0, ButtonShadowOffsetY});
        const QPainterPath shape = Painting::roundedRect(r, ButtonRadius);
        // The orange wash deep enough that the white title reads on it.
        QLinearGradient wash(r.topLeft(), r.bottomRight());
        wash.setColorAt(0, Palette::withContrast(orange, Qt::white, kTitleContrast + 0.6));
        wash.setColorAt(1, Palette::withContrast(orange, Qt::white, kTitleContrast));
        painter.fillPath(shape, wash);
        // When pressed, black at alpha 25 darkens the wash.
        if (isDown())
            painter.fillPath(shape, QColor(0, 0, 0, 25));
        painter.setPen(Qt::white);
        painter.drawText(r, Qt::AlignCenter, text());
    }

private:
    // Rounded up so the whole blur and its offset fit inside the widget.
    static int margin() { return qCeil(Painting::shadowMargin(ButtonShadowRadius, {0, ButtonShadowOffsetY})); }
};

} // namespace

ErrorView::ErrorView(const QString& message, std::function<void()> retry, QWidget* parent)
    : ErrorView(message, std::move(retry), {}, parent)
{}

ErrorView::ErrorView(const QString& message, std::function<void()> retry, std::function<void()> openKeySettings,
                     QWidget* parent)
    : StatusCard(parent)
{
    contentLayout()->addWidget(
        new SymbolView(QStringLiteral("exclamationmark.triangle"), kErrorSymbolSize, Palette::orange(), card()), 0,
        Qt::AlignHCenter);
    auto* text
        = makePlainLabel(message, Palette::font(kErrorMessageSize, QFont::Medium), Palette::primaryLabel(), card());
    text->setAlignment(Qt::AlignCenter);
    // Lines as given, wrapped only when one is wider than the card allows.
    const QFontMetrics metrics(text->font());
    int natural = 0;
    for (const QString& line : message.split(QLatin1Char('\n')))
        natural = std::max(natural, metrics.horizontalAdvance(line) + 2);
    const int width = std::min(natural, MessageMaxWidth);
    text->setWordWrap(natural > MessageMaxWidth);
    text->setFixedWidth(width);
    // A minimum, not a fixed height, so the label can grow taller but not shorter than its text.
    text->setMinimumHeight(text->wordWrap() ? text->heightForWidth(width) : text->sizeHint().height());
    contentLayout()->addWidget(text, 0, Qt::AlignHCenter);

    auto* button = new RetryButton(card());
    button->setText(L(QStringLiteral("retry")));
    // The callback is moved into the lambda; an empty one makes the click do nothing.
    connect(button, &QAbstractButton::clicked, this, [retry = std::move(retry)] {
        if (retry)
            retry();
    });
    m_retryButton = button;
    if (!openKeySettings) {
        contentLayout()->addWidget(button, 0, Qt::AlignHCenter);
        // With no key button, retry sits alone and centred.
        return;
    }
    // Side by side: the way to the key first, since retrying cannot help without one.
    auto* keyButton = new RetryButton(card());
    keyButton->setObjectName(QStringLiteral("openKeySettings"));
    keyButton->setText(L(QStringLiteral("open_api_key_settings")));
    // Not checked for emptiness: the early return at 813 ensures `open` is set here.
    connect(keyButton, &QAbstractButton::clicked, this, [open = std::move(openKeySettings)] { open(); });
    m_keySettingsButton = keyButton;
    // Created without a parent; addLayout below puts it under the content layout.
    auto* row = new QHBoxLayout;
    row->setSpacing(ButtonSpacing);
    row->addWidget(keyButton);
    row->addWidget(button);
    contentLayout()->addLayout(row);
    // The row is centred as a whole, keeping both buttons at their fixed sizes.
    contentLayout()->setAlignment(row, Qt::AlignHCenter);
}

} // namespace muralis
