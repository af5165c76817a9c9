/*
 * Shows one payment code: the bundled picture with its title and note drawn over it, and, a delay
 * after each show by the program, the picture fetched from the service's address through the
 * thumbnail cache. A small state machine (resource, loading, online, failed) drives both what
 * paintEvent draws and the fixed size fitHeight sets. Every change goes through setState, which
 * resizes, repaints and emits stateChanged.
 */
#include "screens/settings/QRCodeImageView.h"

#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "catalog/ThumbnailCache.h"
#include "core/LocalizationManager.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "platform/Scheduler.h"
#include "screens/settings/AppImages.h"

#include <QDebug>
#include <QPainter>
#include <QShowEvent>

namespace muralis {

namespace {}

QRCodeImageView::QRCodeImageView(const QString& localImageName, const QString& titleKey, const QUrl& onlineURL,
                                 ThumbnailCache& pictures, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_localImageName(localImageName)
    , m_titleKey(titleKey)
    , m_onlineURL(onlineURL)
    , m_pictures(pictures)
    , m_scheduler(scheduler)
{
    setAttribute(Qt::WA_TranslucentBackground);
    fitHeight();
}

QString QRCodeImageView::titleText() const
{
    return L(m_titleKey);
}

QString QRCodeImageView::noteText()
{
    return L(QStringLiteral("payment_account_not_configured"));
}

void QRCodeImageView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window;
    // only a show by the program schedules a request.
    if (!event->spontaneous())
        scheduleOnlineImage();
}

void QRCodeImageView::scheduleOnlineImage()
{
    if (!m_onlineURL.isValid())
        return; // no service to ask
    // The state is checked when the delay ends, not now: several shows within the second queue
    // several tasks, the first sets loading and the rest return. Failed is not excluded, so a
    // later show asks again.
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
    // The cache gets limits on bytes, time and side, and this view as the callback's context; a
    // null image counts as a failed request.
    m_pictures.fetchImage(m_onlineURL, MaxImageBytes, RequestTimeout, MaxImageSide, this, [this](const QImage& image) {
        if (image.isNull()) {
            qCWarning(lcScreens).noquote() << "Keeping the bundled picture" << quotedFileName(m_localImageName);
            setState(State::failed);
            return;
        }
        m_onlineImage = image;
        setState(State::online);
    });
}

void QRCodeImageView::setState(State state)
{
    // A repeated state returns early, so no resize, repaint or signal follows it.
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
    // The height keeps the picture's aspect at the fixed width: a 500×700 picture gives 250×350;
    // an empty size gives a 250 square, and qMax keeps a very wide picture at least 1 px tall.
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
        // The online picture is scaled to fit inside the view, keeping its aspect, and centred.
        const QSizeF shown = QSizeF(m_onlineImage.size()).scaled(box.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), m_onlineImage);
        return;
    }
    const QPixmap picture = AppImages::pixmap(m_localImageName, size(), devicePixelRatioF());
    const QSizeF shown = picture.deviceIndependentSize();
    painter.drawPixmap(QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), picture,
                       QRectF(picture.rect()));
    // The texts are drawn only over the bundled picture, never over the service's.
    paintBundledTexts(painter, box);
}

void QRCodeImageView::paintBundledTexts(QPainter& painter, const QRectF& box) const
{
    // For a 250×350 view the text box starts at x 35 and y 210, and is 175 wide and 98 tall.
    const QRectF room(box.left() + box.width() * TextInset, box.top() + box.height() * TextTop,
                      box.width() * (1 - 2 * TextInset), box.height() * (TextBottom - TextTop));
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    const QFont titleFont = Palette::font(TitleSize, QFont::Bold);
    // The title's wrapped height is measured first so that the note starts TextSpacing below the
    // title's last line.
    const QRectF title = QFontMetricsF(titleFont).boundingRect(room, flags, titleText());
    painter.setFont(titleFont);
    painter.setPen(QColor(0x1C, 0x1C, 0x1E));
    painter.drawText(room, flags, titleText());
    painter.setFont(Palette::font(NoteSize));
    painter.setPen(QColor(0x3C, 0x3C, 0x43));
    painter.drawText(room.adjusted(0, title.height() + TextSpacing, 0, 0), flags, noteText());
}

} // namespace muralis
