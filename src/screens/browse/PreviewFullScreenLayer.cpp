/*
 * Shows a photo full screen on black, with a close button that fades in and out. setImage and
 * resizeEvent drop the cached fitted pixmap, which paintEvent rebuilds at device resolution;
 * resizeEvent also moves the button into the corner. open and each pointer move call
 * revealFullScreenClose, which shows the button and asks the Scheduler for a later check that
 * hides it unless hovered, and setCloseShown animates the button's opacity effect. A left click on
 * the layer, or the close button's action, emits exitRequested.
 */
#include "screens/browse/PreviewFullScreenLayer.h"

#include "kit/CloseButton.h"
#include "kit/Motion.h"
#include "kit/Palette.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>

namespace muralis {

namespace {

// Black at int(255 * 0.6) = 153 alpha behind the close symbol.
constexpr qreal kCloseFillOpacity = 0.6;
constexpr qreal kCloseRimOpacity = 0.3;
constexpr qreal kCloseSpringResponse = 0.3;
constexpr qreal kCloseSpringDamping = 0.7;

} // namespace

PreviewFullScreenLayer::PreviewFullScreenLayer(Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_scheduler(scheduler)
{
    setObjectName(QStringLiteral("fullScreenLayer"));
    // paintEvent fills every pixel black first, so Qt need not clear the background before it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking delivers moves with no button held, which is what reveals the close button.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);

    CloseButton::Look look;
    look.size = CloseButtonSize;
    look.symbolSize = CloseSymbolSize;
    look.symbolColor = Qt::white;
    look.fill = QColor(0, 0, 0, int(255 * kCloseFillOpacity));
    look.rim = Palette::withOpacity(Qt::white, kCloseRimOpacity);
    look.rimWidth = 1;
    look.hoverScale = CloseHoverScale;
    look.hoverMs = Motion::springDurationMs(kCloseSpringResponse);
    look.hoverCurve = Motion::spring(kCloseSpringDamping);
    m_close = new CloseButton(
        look, [this] { emit exitRequested(); }, this);
    m_close->setObjectName(QStringLiteral("fullScreenCloseButton"));
    // The effect starts at zero opacity, so the button stays invisible until open or a move
    // reveals it.
    m_closeOpacity = new QGraphicsOpacityEffect(m_close);
    m_closeOpacity->setOpacity(0.0);
    m_close->setGraphicsEffect(m_closeOpacity);
    // Resting on the button keeps it; leaving it lets the next check hide it.
}

void PreviewFullScreenLayer::setImage(const QImage& image)
{
    m_image = image;
    // A null pixmap makes the next paint fit the new image again.
    m_fitted = QPixmap();
    update();
}

void PreviewFullScreenLayer::open()
{
    show();
    // Raised so the layer covers its siblings on the sheet.
    raise();
    revealFullScreenClose();
}

bool PreviewFullScreenLayer::isCloseHovered() const
{
    return m_close->isHovered();
}

void PreviewFullScreenLayer::revealFullScreenClose()
{
    setCloseShown(true);
    // Earlier checks stay: each looks at the hover state of its own time.
    m_scheduler.runLater(CloseHideDelay, this, [this] {
        if (!isCloseHovered())
            setCloseShown(false);
    });
}

void PreviewFullScreenLayer::setCloseShown(bool shown)
{
    // The guard keeps repeated reveals from restarting a fade already on its way.
    if (shown == m_showClose)
        return;
    m_showClose = shown;
    // The fade starts from the effect's present opacity, so one reversed halfway carries on from
    // where it is.
    Motion::animate(this, m_fade, m_closeOpacity->opacity(), shown ? 1.0 : 0.0, FadeMs, Motion::easeInOut(),
                    [this](double v) { m_closeOpacity->setOpacity(v); });
}

void PreviewFullScreenLayer::mouseMoveEvent(QMouseEvent* event)
{
    revealFullScreenClose();
    QWidget::mouseMoveEvent(event);
}

void PreviewFullScreenLayer::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a release inside the layer exits: a press dragged out and released beyond it does
    // nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit exitRequested();
    QWidget::mouseReleaseEvent(event);
}

void PreviewFullScreenLayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_fitted = QPixmap();
    const QSize button = m_close->size();
    // If the button widget is, say, 70 px wide for its hover growth, inset becomes 20 - 5 = 15,
    // which puts its 60-px circle 20 px from the top and trailing edges.
    const int inset = CloseInset - (button.width() - CloseButtonSize) / 2;
    m_close->move(width() - inset - button.width(), inset);
}

void PreviewFullScreenLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_image.isNull())
        return;
    const qreal dpr = devicePixelRatioF();
    // A 4000×3000 image on a 1000×500 layer at ratio 2 fits inside 2000×1000, giving a 1333×1000
    // target.
    const QSize target = (QSizeF(m_image.size()).scaled(QSizeF(size()) * dpr, Qt::KeepAspectRatio)).toSize();
    if (m_fitted.isNull() || m_fitted.size() != target) {
        // Smooth scaling runs only when the target size changes, not on every paint.
        m_fitted = QPixmap::fromImage(m_image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // With the ratio set, the pixmap draws at its logical size, 666.5×500 in the example.
        m_fitted.setDevicePixelRatio(dpr);
    }
    const QSizeF shown = QSizeF(m_fitted.size()) / dpr;
    // Centred: (1000 - 666.5) / 2 = 166.75 from the left, and 0 from the top.
    painter.drawPixmap(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), m_fitted);
}

} // namespace muralis
