/*
 * Draws the preview photo in rounded corners over three stacked shadows and makes the picture area
 * act as a button. setMaximumPictureSize fits the image's proportions into the limit and grows the
 * widget by the shadow margin on every side, so pictureRect is the fitted size offset by that
 * margin; hover, clicks, the accessible inset and the focus ring all go by that rectangle or
 * margin. setImage alone keeps the old picture size, so setMaximumPictureSize must follow it for
 * new proportions to take effect. paintEvent caches a pixmap at device resolution and fills the
 * rounded path with it.
 */
#include "screens/browse/PreviewImageView.h"

#include "core/LocalizationManager.h"
#include "kit/AccessibleRole.h"
#include "kit/FocusRing.h"
#include "kit/Painting.h"
#include "kit/Palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace muralis {

namespace {

// One shadow: its colour, blur radius and downward offset.
struct Shadow {
    QColor color;
    qreal radius;
    qreal offsetY;
};

// Black at 0.5, radius 30, down 15; black at 0.3, radius 60, down 30; blue at 0.2, radius 40, down 20.
QList<Shadow> shadows()
{
    return {{QColor(0, 0, 0, int(255 * 0.5)), 30, 15},
            {QColor(0, 0, 0, int(255 * 0.3)), 60, 30},
            {Palette::withOpacity(Palette::blue(), 0.2), 40, 20}};
}

} // namespace

PreviewImageView::PreviewImageView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("previewImage"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    // The photo is a button that shows it full screen, from the keyboard too.
    setFocusPolicy(Qt::TabFocus);
    const int m = shadowMargin();
    // The accessible bounds and the focus ring are inset by the margin, so both trace the picture,
    // not the shadows.
    AccessibleRole::setInset(this, QMargins(m, m, m, m));
    AccessibleRole::set(this, QAccessible::Button);
    setAccessibleName(L(QStringLiteral("show_full_screen")));
    FocusRing::setShape(this, QMarginsF(m, m, m, m), CornerRadius);
}

void PreviewImageView::keyPressEvent(QKeyEvent* event)
{
    // Auto-repeat is ignored, so holding the key down emits clicked once.
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !event->isAutoRepeat()) {
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

int PreviewImageView::shadowMargin()
{
    qreal margin = 0;
    // The room is the largest any one shadow needs, rounded up to a whole pixel.
    for (const Shadow& s : shadows())
        margin = std::max(margin, Painting::shadowMargin(s.radius, {0, s.offsetY}));
    return int(std::ceil(margin));
}

void PreviewImageView::setImage(const QImage& image)
{
    m_image = image;
    // Only the cached pixmap is dropped here; the picture size stays until setMaximumPictureSize.
    m_scaled = QPixmap();
    update();
}

void PreviewImageView::setMaximumPictureSize(const QSize& maxSize)
{
    // A 4000×3000 image into 800×800 becomes 800×600; a null image gives an empty size, leaving
    // the widget just the margins, where paintEvent draws nothing.
    m_pictureSize = m_image.isNull() ? QSize() : m_image.size().scaled(maxSize, Qt::KeepAspectRatio);
    const int margin = shadowMargin();
    resize(m_pictureSize + QSize(2 * margin, 2 * margin));
    m_scaled = QPixmap();
    update();
}

QRect PreviewImageView::pictureRect() const
{
    const int margin = shadowMargin();
    return QRect(QPoint(margin, margin), m_pictureSize);
}

void PreviewImageView::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // The hand cursor shows only over the picture, not over the shadow margin.
    setCursor(hovered ? Qt::PointingHandCursor : Qt::ArrowCursor);
    emit hoveredChanged(hovered);
}

void PreviewImageView::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(pictureRect().contains(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void PreviewImageView::leaveEvent(QEvent* event)
{
    // Leaving the widget clears the hover even without a last move outside the picture.
    setHovered(false);
    QWidget::leaveEvent(event);
}

void PreviewImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && pictureRect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void PreviewImageView::paintEvent(QPaintEvent*)
{
    // Without a picture, not even the shadows are painted.
    if (m_image.isNull() || m_pictureSize.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF picture = pictureRect();
    for (const Shadow& s : shadows())
        Painting::paintShadow(painter, picture, CornerRadius, s.color, s.radius, {0, s.offsetY});
    const qreal dpr = devicePixelRatioF();
    const QSize target = (QSizeF(m_pictureSize) * dpr).toSize();
    if (m_scaled.isNull() || m_scaled.size() != target) {
        // Ignoring the aspect ratio does no harm: the picture size already has the image's
        // proportions.
        m_scaled = QPixmap::fromImage(m_image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    // The picture as the fill of its rounded shape, for smooth corners.
    QBrush brush(m_scaled);
    QTransform transform;
    transform.translate(picture.left(), picture.top());
    // The brush maps pixmap pixels onto the picture's corner at 1/dpr, so a 1600-px pixmap at
    // ratio 2 covers 800 logical px.
    transform.scale(1.0 / dpr, 1.0 / dpr);
    brush.setTransform(transform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawPath(Painting::roundedRect(picture, CornerRadius));
}

} // namespace muralis
