/*
 * Draws a named bundled picture in a widget of fixed size. The constructor fixes that size and
 * makes the background translucent. Each paint clips to the rounded corners, fills the optional
 * background, and centres the picture that AppImages renders for the widget's size and screen
 * ratio.
 */
#include "screens/settings/AppImageView.h"

#include "kit/Painting.h"
#include "screens/settings/AppImages.h"

#include <QPainter>

namespace muralis {

AppImageView::AppImageView(const QString& name, const QSize& size, qreal cornerRadius, const QColor& background,
                           QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_cornerRadius(cornerRadius)
    , m_background(background)
{
    // Translucent, so the corners outside the clip path show whatever lies behind the widget.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(size);
}

void AppImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    if (m_cornerRadius > 0)
        painter.setClipPath(Painting::roundedRect(box, m_cornerRadius));
    if (m_background.alpha() > 0)
        painter.fillRect(box, m_background);
    // Asks for the widget's full size, but AppImages keeps the aspect ratio. The picture may
    // therefore come back narrower or shorter than the box, which is why it is centred below.
    const QPixmap picture = AppImages::pixmap(m_name, size(), devicePixelRatioF());
    if (picture.isNull())
        return;
    // Divides the pixel size by the ratio AppImages set. For example, a 160×120 pixmap at ratio 2
    // covers 80×60 logical units.
    const QSizeF shown = picture.deviceIndependentSize();
    painter.drawPixmap(QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), picture,
                       QRectF(picture.rect()));
}

} // namespace muralis
