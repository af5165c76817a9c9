#include "screens/settings/QRCodeImageView.h"

#include "app/components/AppImages.h"
#include "app/components/Painting.h"
#include "catalog/ImageFetch.h"
#include "platform/Scheduler.h"

#include <QDebug>
#include <QPainter>
#include <QShowEvent>

namespace muralis {

namespace {
constexpr auto kLog = "[QRCodeImageView]";
}

QRCodeImageView::QRCodeImageView(const QString& localImageName, const QUrl& onlineURL, QNetworkAccessManager& network,
                                 Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_localImageName(localImageName)
    , m_onlineURL(onlineURL)
    , m_network(network)
    , m_scheduler(scheduler)
{
    setAttribute(Qt::WA_TranslucentBackground);
    fitHeight();
}

void QRCodeImageView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        scheduleOnlineImage();
}

void QRCodeImageView::scheduleOnlineImage()
{
    if (!m_onlineURL.isValid())
        return;   // no service to ask
    m_scheduler.runLater(OnlineImageDelay, this, [this] {
        // A request under way or a picture already shown is not asked again.
        if (m_state == State::loading || m_state == State::online)
            return;
        loadOnlineImage();
    });
}

void QRCodeImageView::loadOnlineImage()
{
    setState(State::loading);
    ImageFetch::get(m_network, m_scheduler, m_onlineURL, MaxImageBytes, RequestTimeout, MaxImageSide, this,
                    [this](const QImage& image) {
                        if (image.isNull()) {
                            qInfo().noquote() << kLog << "Keeping the bundled picture" << m_localImageName;
                            setState(State::failed);
                            return;
                        }
                        m_onlineImage = image;
                        setState(State::online);
                    });
}

void QRCodeImageView::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    fitHeight();
    update();
    emit stateChanged(state);
}

void QRCodeImageView::fitHeight()
{
    const QSize natural = m_state == State::online ? m_onlineImage.size() : AppImages::naturalSize(m_localImageName);
    const int height = natural.isEmpty() ? Width : qMax(1, qRound(qreal(Width) * natural.height() / natural.width()));
    setFixedSize(Width, height);
}

void QRCodeImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    painter.setClipPath(Painting::roundedRect(box, CornerRadius));
    painter.fillRect(box, Qt::white);
    if (m_state == State::online) {
        const QSizeF shown = QSizeF(m_onlineImage.size()).scaled(box.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), m_onlineImage);
        return;
    }
    const QPixmap picture = AppImages::pixmap(m_localImageName, size(), devicePixelRatioF());
    const QSizeF shown = picture.deviceIndependentSize();
    painter.drawPixmap(QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), picture,
                       QRectF(picture.rect()));
}

} // namespace muralis
