#include "screens/library/DownloadedItemView.h"

#include "app/AppServices.h"
#include "app/components/ActivitySpinner.h"
#include "app/components/Palette.h"
#include "app/components/SymbolIcon.h"
#include "catalog/CacheManager.h"
#include "catalog/ShownTitle.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "platform/Scheduler.h"
#include "screens/library/DownloadedThumbnails.h"
#include "screens/library/LibraryActions.h"
#include "screens/library/LibraryCircleButton.h"
#include "screens/library/LibraryText.h"

#include <QDebug>
#include <QFileInfo>
#include <QPainter>
#include <QShowEvent>

#include <cmath>

namespace muralis {

namespace {

constexpr qreal kCaptionSize = 11;
constexpr qreal kCaption2Size = 10;
constexpr qreal kTextSpacing = 4;
constexpr qreal kButtonSpacing = 8;
constexpr qreal kPlaceholderOpacity = 0.3;
constexpr qreal kPlaceholderSymbolSize = 24;
constexpr int kTitleLines = 2;

LibraryCircleButton::Look redownloadLook()
{
    LibraryCircleButton::Look look;
    look.symbol = QStringLiteral("arrow.clockwise");
    look.diameter = 32;
    look.fill = Palette::withOpacity(Palette::orange(), 0.2);
    look.hoverFill = Palette::orange();
    look.symbolColor = Palette::orange();
    look.hoverSymbolColor = Qt::white;
    return look;
}

DownloadedItemView::PictureSource sourceOf(DownloadedThumbnails::Local::Source source)
{
    switch (source) {
    case DownloadedThumbnails::Local::Source::thumbnailFile:
        return DownloadedItemView::PictureSource::thumbnailFile;
    case DownloadedThumbnails::Local::Source::mediaFile:
        return DownloadedItemView::PictureSource::mediaFile;
    case DownloadedThumbnails::Local::Source::videoFrame:
        return DownloadedItemView::PictureSource::videoFrame;
    case DownloadedThumbnails::Local::Source::none:
        break;
    }
    return DownloadedItemView::PictureSource::none;
}

} // namespace

DownloadedItemView::DownloadedItemView(AppServices& services, const DownloadedItem& item, std::function<void()> onTap,
                                       std::function<void()> onDelete, QWidget* parent)
    : LibraryCard([this] { if (m_onDelete) m_onDelete(); }, parent)
    , m_services(services)
    , m_item(item)
    , m_onTap(std::move(onTap))
    , m_onDelete(std::move(onDelete))
{
    setObjectName(QStringLiteral("downloadCard_") + item.originalId);
    m_spinner = new ActivitySpinner(this);
    m_spinner->setScale(SpinnerScale);
    m_spinner->hide();
    m_actionButton = new LibraryCircleButton(LibraryCircleButton::setAsWallpaperLook(), [this] {
        if (m_hasVideoError)
            redownload();
        else
            setAsWallpaper();
    }, this);
    m_actionButton->setObjectName(QStringLiteral("cardActionButton"));
    m_actionButton->hide();
    deleteButton()->raise();
}

void DownloadedItemView::setItem(const DownloadedItem& item)
{
    if (item.toJson() == m_item.toJson())
        return;
    m_item = item;
    reload();
}

void DownloadedItemView::reload()
{
    // The picture on show stays until a newer one arrives.
    ++m_generation;
    m_loading = false;
    m_loaded = false;
    m_hasVideoError = false;
    if (m_wantsThumbnail)
        loadThumbnail();
    updateChildren();
    update();
}

bool DownloadedItemView::isActionButtonShown() const
{
    return !m_actionButton->isHidden();
}

QString DownloadedItemView::infoTitle() const
{
    if (m_hasVideoError)
        return m_services.localization().localizedString(QStringLiteral("video_playback_error"));
    return shownTitle(m_services.localization(), m_item);
}

QString DownloadedItemView::infoSubtitle() const
{
    if (m_hasVideoError)
        return shownTitle(m_services.localization(), m_item);
    return LibraryActions::sizeText(m_item.width, m_item.height);
}

void DownloadedItemView::showEvent(QShowEvent* event)
{
    LibraryCard::showEvent(event);
    if (!event->spontaneous() && loadsWhenShown())
        appearOnScreen();
}

void DownloadedItemView::appearOnScreen()
{
    m_wantsThumbnail = true;
    if (!m_loaded)
        loadThumbnail();
}

void DownloadedItemView::loadThumbnail()
{
    if (m_loading)
        return;
    m_loading = true;
    m_loaded = true;
    updateChildren();
    const quint64 generation = m_generation;
    const DownloadedItem item = m_item;
    MediaProbe* probe = &m_services.mediaProbe();
    const QSize size = thumbnailPixelSize();
    m_services.scheduler().runInBackground(
        this, [item, probe, size] { return DownloadedThumbnails::loadLocal(item, *probe, size); },
        [this, generation, size](DownloadedThumbnails::Local local) {
            if (generation != m_generation)
                return;
            if (!local.image.isNull()) {
                m_thumbnailImage = local.image;
                m_source = sourceOf(local.source);
                m_readSize = size;
                m_hasVideoError = false;
                finishLoading();
                // The card grew while the file was read (the grid was laid out).
                if (localPictureTooSmall())
                    loadThumbnail();
                return;
            }
            if (local.videoError)
                markVideoError();
            fetchRemotePicture(generation);
        });
}

bool DownloadedItemView::localPictureTooSmall() const
{
    if (m_source == PictureSource::none || m_source == PictureSource::remote)
        return false;   // the remote picture is kept whole and scaled when drawn
    const QSize card = thumbnailPixelSize();
    return card.width() > m_readSize.width() || card.height() > m_readSize.height();
}

void DownloadedItemView::resizeEvent(QResizeEvent* event)
{
    LibraryCard::resizeEvent(event);
    // A picture read for a smaller card would be stretched, blurred, onto this one:
    // it is read again at the card's size (the one on show stays meanwhile).
    if (!m_loading && localPictureTooSmall())
        loadThumbnail();
}

void DownloadedItemView::markVideoError()
{
    m_hasVideoError = true;
    updateChildren();
    update();
}

void DownloadedItemView::fetchRemotePicture(quint64 generation)
{
    m_services.cache().loadThumbnail(DownloadedThumbnails::remoteItem(m_item), this, [this, generation](QImage image) {
        if (generation != m_generation)
            return;
        if (!image.isNull()) {
            m_thumbnailImage = image;
            m_source = PictureSource::remote;
        }
        finishLoading();
    });
}

void DownloadedItemView::finishLoading()
{
    m_loading = false;
    updateChildren();
    update();
}

void DownloadedItemView::handleTap()
{
    if (m_onTap)
        m_onTap();
}

void DownloadedItemView::setAsWallpaper()
{
    if (m_settingWallpaper)
        return;   // one request at a time
    qInfo().noquote() << QStringLiteral("[DownloadsView] 开始设置已下载壁纸: ") + m_item.fileName;
    if (!QFileInfo(m_item.filePath).isFile()) {
        qInfo().noquote() << QStringLiteral("[DownloadsView] 错误: 文件不存在 - ") + m_item.filePath;
        m_services.notices().showError(m_services.localization().localizedString(QStringLiteral("file_not_exist")));
        return;
    }
    m_settingWallpaper = true;
    LibraryActions::setAsWallpaper(m_services, m_item.filePath, this, [this](bool success) {
        m_settingWallpaper = false;
        qInfo().noquote() << (success ? QStringLiteral("[DownloadsView] 壁纸设置成功")
                                      : QStringLiteral("[DownloadsView] 壁纸设置失败"));
    });
}

void DownloadedItemView::redownload()
{
    LibraryActions::redownload(m_services, m_item);
}

void DownloadedItemView::hoverChanged(bool)
{
    updateChildren();
}

void DownloadedItemView::updateChildren()
{
    m_spinner->setVisible(m_thumbnailImage.isNull() && m_loading);
    m_actionButton->setLook(m_hasVideoError ? redownloadLook() : LibraryCircleButton::setAsWallpaperLook());
    m_actionButton->setVisible(isHovered());
    layoutOnCard();
}

QRectF DownloadedItemView::barRect(const QRectF& card) const
{
    const qreal textWidth = card.width() - 2 * BarPadding - m_actionButton->sizeHint().width() - kButtonSpacing;
    const QFont titleFont = Palette::font(kCaptionSize, QFont::Medium);
    const qreal title = LibraryText::height(infoTitle(), titleFont, textWidth, m_hasVideoError ? 1 : kTitleLines);
    const qreal text = title + kTextSpacing + QFontMetricsF(Palette::font(kCaption2Size)).height();
    const qreal row = std::max<qreal>(text, m_actionButton->sizeHint().height());
    const qreal height = row + 2 * BarPadding;
    return QRectF(card.left(), card.bottom() - height, card.width(), height);
}

void DownloadedItemView::layoutOnCard()
{
    if (!m_spinner || !m_actionButton)
        return;
    const QRectF card = cardRect();
    const QSize spinner = m_spinner->sizeHint();
    m_spinner->setGeometry(
        shownChildRect(card.center() - QPointF(spinner.width() / 2.0, spinner.height() / 2.0), spinner));
    const QRectF bar = barRect(card);
    const QSize button = m_actionButton->sizeHint();
    m_actionButton->setGeometry(shownChildRect(
        QPointF(bar.right() - BarPadding - button.width(), bar.center().y() - button.height() / 2.0), button));
}

void DownloadedItemView::paintFace(QPainter& painter, const QRectF& card)
{
    if (!m_thumbnailImage.isNull())
        paintFilled(painter, card, m_thumbnailImage);
    else
        paintPlaceholder(painter, card);
    if (m_hasVideoError)
        paintMarker(painter, card, QStringLiteral("exclamationmark.triangle.fill"), Palette::withOpacity(Palette::red(), 0.9),
                    black(0.7));
    else if (m_item.isVideo)
        paintMarker(painter, card, QStringLiteral("play.circle.fill"), white(0.7), black(0.5));
    if (hover() > 0.01 && isHovered())
        paintInfoBar(painter, card);
}

void DownloadedItemView::paintPlaceholder(QPainter& painter, const QRectF& card)
{
    painter.fillRect(card, Palette::withOpacity(Palette::gray(), kPlaceholderOpacity));
    // Nothing more will come: a picture's card shows what kind of file it is.
    if (!m_loading && !m_item.isVideo)
        SymbolIcon::paint(painter, card, QStringLiteral("photo.fill"), kPlaceholderSymbolSize,
                          Palette::withOpacity(Palette::gray(), 0.6));
}

void DownloadedItemView::paintInfoBar(QPainter& painter, const QRectF& card)
{
    painter.save();
    painter.setOpacity(std::clamp(hover(), 0.0, 1.0));
    const QRectF bar = barRect(card);
    // Dark under the white text, so that it reads on any picture.
    QLinearGradient fade(bar.topLeft(), bar.bottomLeft());
    fade.setColorAt(0.0, black(0.0));
    fade.setColorAt(1.0, black(0.6));
    painter.fillRect(bar, fade);

    const QRectF row = bar.adjusted(BarPadding, BarPadding, -BarPadding, -BarPadding);
    const qreal textWidth = row.width() - m_actionButton->sizeHint().width() - kButtonSpacing;
    const QFont titleFont = Palette::font(kCaptionSize, QFont::Medium);
    const QFont subtitleFont = Palette::font(kCaption2Size);
    const int titleLines = m_hasVideoError ? 1 : kTitleLines;
    const qreal titleHeight = LibraryText::height(infoTitle(), titleFont, textWidth, titleLines);
    const qreal subtitleHeight = QFontMetricsF(subtitleFont).height();
    const qreal top = row.center().y() - (titleHeight + kTextSpacing + subtitleHeight) / 2.0;
    painter.setPen(m_hasVideoError ? Palette::red() : QColor(Qt::white));
    LibraryText::draw(painter, QRectF(row.left(), top, textWidth, titleHeight), infoTitle(), titleFont, titleLines);
    painter.setPen(m_hasVideoError ? white(0.8) : Palette::withOpacity(Palette::red(), 0.8));
    LibraryText::draw(painter, QRectF(row.left(), top + titleHeight + kTextSpacing, textWidth, subtitleHeight),
                      infoSubtitle(), subtitleFont, 1);
    painter.restore();
}

} // namespace muralis
