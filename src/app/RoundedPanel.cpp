#include "app/RoundedPanel.h"

#include "app/GradientAnimationBackground.h"
#include "app/components/Painting.h"

#include <QPainter>
#include <QVBoxLayout>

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
    void paintEvent(QPaintEvent*) override
    {
        if (!m_background)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        outside = outside.subtracted(Painting::roundedRect(QRectF(rect()), m_radius));
        // Draw the background as it lies under this widget, only in the corners.
        const QPoint origin = mapTo(window(), QPoint(0, 0)) - m_background->mapTo(window(), QPoint(0, 0));
        painter.translate(-origin);
        outside.translate(origin);
        m_background->paintGradient(painter, QRectF(m_background->rect()), &outside);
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

void RoundedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::roundedRect(QRectF(rect()), m_radius), materialColor(m_material));
}

void RoundedPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_corners->setGeometry(rect());
    m_corners->raise();
}

} // namespace muralis
