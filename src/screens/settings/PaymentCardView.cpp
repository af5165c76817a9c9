#include "screens/settings/PaymentCardView.h"

#include "core/LocalizationManager.h"
#include "kit/AccessibleRole.h"
#include "kit/FocusRing.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "screens/settings/QRCodeImageView.h"

#include <QPainter>
#include <QVBoxLayout>

namespace muralis {

PaymentCardView::PaymentCardView(QRCodeImageView* code, const QColor& borderColor, QWidget* parent)
    : QWidget(parent)
    , m_code(code)
    , m_border(borderColor)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Padding, Padding, Padding, Padding);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    code->setParent(this);
    layout->addWidget(code);
    // A stop of Tab, so that the keyboard (and the page's scrolling with it) reaches
    // the codes at the page's end; a screen reader hears the payment method.
    setFocusPolicy(Qt::TabFocus);
    AccessibleRole::set(this, QAccessible::Graphic);
    setAccessibleName(labelledValue(L(QStringLiteral("support_methods")), code->titleText()));
    // The bundled picture says no account is set up: so does the card, until the service's code shows.
    const auto describe = [this, code] {
        setAccessibleDescription(code->onlineImageLoaded() ? QString() : QRCodeImageView::noteText());
    };
    connect(code, &QRCodeImageView::stateChanged, this, describe);
    describe();
    FocusRing::setShape(this, {}, CornerRadius);
}

void PaymentCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = Painting::roundedRect(panel, CornerRadius);
    painter.fillPath(shape, materialColor(Material::UltraThin));
    painter.setPen(QPen(Palette::withOpacity(m_border, 0.3), 1));
    painter.drawPath(shape);
    Painting::paintShadow(painter, QRectF(m_code->geometry()), QRCodeImageView::CornerRadius, QColor(0, 0, 0, 26),
                          ShadowRadius, {0, ShadowOffsetY});
}

} // namespace muralis
