/*
 * Builds the status card. An outer widget's grid centres one frame. That frame paints the shadow,
 * the frosted fill and the rim, and subclasses fill its vertical layout. The frame keeps the
 * shadow's room inside its own bounds so the shadow is not clipped.
 */
#include "kit/StatusCard.h"

#include "kit/Painting.h"
#include "kit/Palette.h"

#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace muralis {

namespace {

class CardFrame final : public QWidget {
public:
    explicit CardFrame(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

    // The card is the frame less the shadow's room on every side, so the shadow paints within the
    // widget.
    QRectF cardRect() const
    {
        const qreal m = Painting::shadowMargin(StatusCard::ShadowRadius, {0, StatusCard::ShadowOffsetY});
        return QRectF(rect()).adjusted(m, m, -m, -m);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = cardRect();
        // Shadow first, then the fill over it, then the rim on top.
        Painting::paintShadow(painter, r, StatusCard::CornerRadius, QColor(0, 0, 0, int(255 * 0.15)),
                              StatusCard::ShadowRadius, {0, StatusCard::ShadowOffsetY});
        const QPainterPath shape = Painting::roundedRect(r, StatusCard::CornerRadius);
        painter.fillPath(shape, materialColor(Material::Thick));
        Painting::paintCardRim(painter, r, StatusCard::CornerRadius);
    }
};

} // namespace

StatusCard::StatusCard(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* frame = new CardFrame(this);
    m_card = frame;
    // Rounded up because layout margins are whole pixels; the content then starts Padding inside
    // the painted card, not inside the shadow.
    const int shadow = qCeil(Painting::shadowMargin(ShadowRadius, {0, ShadowOffsetY}));
    m_content = new QVBoxLayout(frame);
    m_content->setSpacing(Spacing);
    m_content->setContentsMargins(Padding + shadow, Padding + shadow, Padding + shadow, Padding + shadow);
    m_content->setAlignment(Qt::AlignCenter);

    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame, 0, 0, Qt::AlignCenter);
}

} // namespace muralis
