/*
 * Hosts a video player view in a rounded box over one shadow, with a resolution overlay in a
 * bottom corner. setBoxSize stores the box size and grows the widget by the shadow margin on every
 * side; resizeEvent then lays the view over boxRect and places the overlay inside it. Because the
 * view ignores the mouse, the box's own handlers test hover and clicks against boxRect. Playback
 * starts when a player is set while the box is visible, or when the box is shown.
 */
#include "screens/browse/PreviewVideoBox.h"

#include "kit/Painting.h"
#include "kit/VideoPlayerView.h"
#include "screens/browse/VideoResolutionOverlay.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace muralis {

PreviewVideoBox::PreviewVideoBox(const WallpaperItem& wallpaper, LibraryStore& library, DownloadQueue& downloads,
                                 DisplayManager& displays, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("previewVideo"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    m_view = new VideoPlayerView(scheduler, this);
    m_view->setCornerRadius(CornerRadius);
    // The box takes the clicks and the hover, above the video and the list.
    m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_overlay = new VideoResolutionOverlay(wallpaper, library, downloads, displays, this);
}

int PreviewVideoBox::shadowMargin()
{
    // The shadow's room, rounded up to a whole pixel on every side.
    return int(std::ceil(Painting::shadowMargin(ShadowRadius, {0, ShadowOffsetY})));
}

void PreviewVideoBox::setPlayer(VideoPlayerPtr player)
{
    m_view->setPlayer(std::move(player));
    // A player set while hidden waits for showEvent to start it; a null player is never played.
    if (isVisible() && m_view->player())
        m_view->player()->play();
}

const VideoPlayerPtr& PreviewVideoBox::player() const
{
    return m_view->player();
}

void PreviewVideoBox::setBoxSize(const QSize& boxSize)
{
    m_boxSize = boxSize;
    const int margin = shadowMargin();
    // A new box size changes the widget's size, which leads to resizeEvent laying out the view and
    // the overlay.
    resize(boxSize + QSize(2 * margin, 2 * margin));
}

QRect PreviewVideoBox::boxRect() const
{
    const int margin = shadowMargin();
    return QRect(QPoint(margin, margin), m_boxSize);
}

void PreviewVideoBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QRect box = boxRect();
    // The view covers exactly the box, leaving the margin for the shadow.
    m_view->setGeometry(box);
    const QSize overlay = m_overlay->sizeHint();
    // In the video's bottom trailing corner: the left one in a right-to-left window.
    const int overlayLeft
        = isRightToLeft() ? box.left() + OverlayInset : box.right() + 1 - OverlayInset - overlay.width();
    m_overlay->setGeometry(overlayLeft, box.bottom() + 1 - OverlayInset - overlay.height(), overlay.width(),
                           overlay.height());
}

void PreviewVideoBox::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The video plays while it is on show.
    if (m_view->player())
        m_view->player()->play();
}

void PreviewVideoBox::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    emit hoveredChanged(hovered);
}

void PreviewVideoBox::mouseMoveEvent(QMouseEvent* event)
{
    // Only the box counts as hovered, not the shadow margin around it.
    setHovered(boxRect().contains(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void PreviewVideoBox::leaveEvent(QEvent* event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void PreviewVideoBox::mouseReleaseEvent(QMouseEvent* event)
{
    // A left release outside the box, in the shadow margin, is not a click.
    if (event->button() == Qt::LeftButton && boxRect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void PreviewVideoBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = boxRect();
    Painting::paintShadow(painter, box, CornerRadius, QColor(0, 0, 0, int(255 * ShadowOpacity)), ShadowRadius,
                          {0, ShadowOffsetY});
    // A translucent black fill under the box; the child view paints after its parent, so it lies
    // over this.
    painter.fillPath(Painting::roundedRect(box, CornerRadius), QColor(0, 0, 0, int(255 * FillOpacity)));
}

} // namespace muralis
