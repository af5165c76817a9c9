#include "app/RoundedPanel.h"

#include "app/GradientAnimationBackground.h"
#include "kit/Painting.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace muralis {

namespace {

// Paints the window background outside the panel's rounded shape; it lies above
// the content and lets every click through.
class CornerCover final : public QWidget {
public:
    CornerCover(qreal radius, QPointer<GradientAnimationBackground> background, QWidget* parent)
        : QWidget(parent)
        , m_radius(radius)
        , m_background(std::move(background))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!m_background)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        outside = outside.subtracted(Painting::roundedRect(QRectF(rect()), m_radius));
        // The background as the panel shows it beneath itself, only in the corners,
        // each corner on its own so only the corners' pixels are made.
        const QRectF r(rect());
        const qreal c = std::ceil(m_radius);
        for (const QPointF& corner : {r.topLeft(), QPointF(r.right() - c, r.top()), QPointF(r.left(), r.bottom() - c),
                                      QPointF(r.right() - c, r.bottom() - c)}) {
            QPainterPath square;
            square.addRect(QRectF(corner, QSizeF(c, c)));
            const QPainterPath piece = outside.intersected(square);
            for (const QRect& area : event->region())
                m_background->paintBackdrop(painter, this, area, &piece);
        }
    }

private:
    qreal m_radius;
    QPointer<GradientAnimationBackground> m_background;
};

} // namespace

RoundedPanel::RoundedPanel(qreal radius, Material material, GradientAnimationBackground* background, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_material(material)
    , m_background(background)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_corners = new CornerCover(radius, m_background, this);
    // The drifting background leaves the panel alone until the change would show through it.
    if (m_background)
        m_background->addPanel(this);
}

void RoundedPanel::setContent(QWidget* content)
{
    if (m_content) {
        m_content->hide();
        layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        content->setParent(this);
        layout()->addWidget(content);
        content->show();
    }
    m_corners->raise();
}

void RoundedPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Painting::roundedRect(QRectF(rect()), m_radius);
    // The background beneath as the panel shows it: it follows the drift in steps.
    if (m_background) {
        for (const QRect& area : event->region())
            m_background->paintBackdrop(painter, this, area, &shape);
    }
    painter.fillPath(shape, materialColor(m_material));
}

void RoundedPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_corners->setGeometry(rect());
    m_corners->raise();
}

} // namespace muralis
