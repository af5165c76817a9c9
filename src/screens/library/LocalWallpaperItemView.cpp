/*
 * Draws one local-library card and feeds it a thumbnail read away from the GUI thread. The file's
 * availability is checked again on non-spontaneous shows and on reload, and a read starts only
 * while the file is available: through the video frame queue for a video when one is set,
 * otherwise through the scheduler's background run. Each read captures the current generation, and
 * its result is dropped if a reload has raised the generation since. paintFace picks the
 * unavailable face, the placeholder or the picture, then adds the play marker for videos and a
 * size badge that fades out as hover rises.
 */
#include "screens/library/LocalWallpaperItemView.h"

#include "base/FileNames.h"
#include "base/LogCategories.h"
#include "catalog/CatalogueRenditions.h"
#include "core/LocalizationManager.h"
#include "kit/ActivitySpinner.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"
#include "platform/MediaProbe.h"
#include "platform/Scheduler.h"
#include "screens/library/LibraryActions.h"
#include "screens/library/LibraryThumbnails.h"
#include "screens/library/VideoFrameQueue.h"

#include <QDebug>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QShowEvent>

#include <algorithm>
#include <cmath>

namespace muralis {

namespace {

constexpr qreal kLocalCaptionSize = 11;
constexpr qreal kCaption2Size = 10;
constexpr qreal kPlaceholderSymbolSize = 24;
constexpr qreal kUnavailableSymbolSize = 32;
constexpr qreal kStackSpacing = 8;
constexpr qreal kBadgePaddingX = 8;
constexpr qreal kBadgePaddingY = 4;
constexpr qreal kBadgeRadius = 6;

// Palette grey at the given opacity: the placeholder uses 0.15 and 0.08 for its gradient, 0.4 for
// its symbol and 0.6 for its text.
QColor gray(double opacity)
{
    return Palette::withOpacity(Palette::gray(), opacity);
}

// Spinner look given to LibraryCard: accent colour at 0.7 of the spinner's scale.
LibraryCard::Look localLook()
{
    LibraryCard::Look look;
    look.spinnerColor = Palette::accent();
    look.spinnerScale = 0.7;
    return look;
}

} // namespace

QString LocalWallpaperItemView::loadingText()
{
    return L(QStringLiteral("loading"));
}

QString LocalWallpaperItemView::unavailableText()
{
    return L(QStringLiteral("file_unavailable"));
}

LocalWallpaperItemView::LocalWallpaperItemView(const LibraryServices& services, const LocalWallpaperItem& wallpaper,
                                               std::function<void()> onTap, std::function<void()> onDelete,
                                               std::function<void()> onSetAsWallpaper, QWidget* parent)
    : LibraryCard(localLook(), std::move(onTap), std::move(onDelete), parent)
    , m_services(services)
    , m_wallpaper(wallpaper)
{
    // The object name carries the record's name, e.g. "localCard_beach" for a file named beach.
    setObjectName(QStringLiteral("localCard_") + wallpaper.name);
    setAccessibleName(LibraryActions::cardName(wallpaper.name, wallpaper.isVideo, wallpaper.width, wallpaper.height));
    // The callback is moved into the lambda and called only when non-empty, so a null
    // onSetAsWallpaper leaves the button doing nothing.
    addActionButton(LibraryCircleButton::setAsWallpaperLook(), [set = std::move(onSetAsWallpaper)] {
        if (set)
            set();
    });
    actionButton()->setObjectName(QStringLiteral("setAsWallpaperButton"));
}

void LocalWallpaperItemView::setWallpaper(const LocalWallpaperItem& wallpaper)
{
    // An equal record changes nothing, not even a repaint.
    if (wallpaper == m_wallpaper)
        return;
    // Only a different path or a change of the video flag means different pixels; a new name, size
    // or position keeps the current thumbnail.
    const bool sameFile = wallpaper.imagePath == m_wallpaper.imagePath && wallpaper.isVideo == m_wallpaper.isVideo;
    m_wallpaper = wallpaper;
    setAccessibleName(LibraryActions::cardName(wallpaper.name, wallpaper.isVideo, wallpaper.width, wallpaper.height));
    if (!sameFile) {
        // The old file's picture is cleared first, so the card falls back to the placeholder
        // instead of showing another file's image while the new read runs.
        setThumbnail(QImage());
        reload();
    }
    updateChildren();
    update();
}

void LocalWallpaperItemView::reload()
{
    // Raising the generation makes any read still in flight stale: its done callback sees the
    // mismatch and returns. Clearing the loading flag next is what lets loadThumbnail start again,
    // since it refuses while a read is marked as running.
    ++m_generation;
    m_thumbnailFailed = false;
    setThumbnailLoading(false);
    // Only when the base card wants a thumbnail is the file checked again and a read started.
    if (wantsThumbnail()) {
        setFileAvailable(checkFileAvailable());
        loadThumbnail();
    }
    update();
}

bool LocalWallpaperItemView::checkFileAvailable() const
{
    // Both tests must pass: a missing path or a directory fails the kind test, and an existing
    // file without read permission fails the second.
    return FileNames::kindOf(m_wallpaper.imagePath) == FileNames::Kind::regularFile
        && FileNames::isReadable(m_wallpaper.imagePath);
}

// Only shows caused by the application, not spontaneous ones from the window system, check the
// file again before the base class handles the event.
void LocalWallpaperItemView::showEvent(QShowEvent* event)
{
    // The file's state first: the picture is read only when the file is here.
    if (!event->spontaneous())
        setFileAvailable(checkFileAvailable());
    LibraryCard::showEvent(event);
}

void LocalWallpaperItemView::thumbnailWanted()
{
    // A failed read is not retried here; only reload clears m_thumbnailFailed.
    if (!hasThumbnail() && !m_thumbnailFailed)
        loadThumbnail();
}

void LocalWallpaperItemView::loadThumbnail()
{
    // At most one read at a time, and none for a file that is gone or unreadable.
    if (isThumbnailLoading() || !m_fileAvailable)
        return;
    m_thumbnailFailed = false;
    setThumbnailLoading(true);
    // The worker lambda captures only copies and the probe pointer, never this, so later changes
    // to the record cannot alter a read already queued.
    const quint64 generation = m_generation;
    const QString path = m_wallpaper.imagePath;
    const bool video = m_wallpaper.isVideo;
    const QSize size = thumbnailPixelSize();
    MediaProbe* probe = &m_services.mediaProbe;
    auto read = [path, video, size, probe] {
        if (!video)
            return LibraryThumbnails::decodeFilling(path, size);
        QString error;
        // A video gives its frame at FramePositionMs (1000 ms), scaled to cover the card's pixel
        // size.
        QImage frame = LibraryThumbnails::videoFrameFilling(*probe, path, FramePositionMs, size, &error);
        if (frame.isNull())
            qCWarning(lcScreens).noquote() << QStringLiteral("Error generating video thumbnail: ") + error;
        return frame;
    };
    // A result from an older generation is discarded. A null image sets m_thumbnailFailed, which
    // stops thumbnailWanted from asking again.
    auto done = [this, generation](QImage image) {
        if (generation != m_generation)
            return;
        m_thumbnailFailed = image.isNull();
        setThumbnail(image);
        setThumbnailLoading(false);
    };
    // m_frameQueue is a QPointer, so a queue that has been deleted reads as null and videos then
    // go through the scheduler like pictures.
    if (video && m_frameQueue)
        m_frameQueue->enqueue(this, std::move(read), std::move(done));
    else
        m_services.scheduler.runInBackground(this, std::move(read), std::move(done));
}

void LocalWallpaperItemView::handleTap()
{
    // A file that is not here has nothing to preview; the card already says so.
    if (m_fileAvailable)
        LibraryCard::handleTap();
}

void LocalWallpaperItemView::setFileAvailable(bool available)
{
    // An unchanged availability skips updateChildren and the repaint.
    if (available == m_fileAvailable)
        return;
    m_fileAvailable = available;
    updateChildren();
    update();
}

bool LocalWallpaperItemView::showsSpinner() const
{
    // A missing file never shows the spinner, whatever the base class would decide.
    return m_fileAvailable && LibraryCard::showsSpinner();
}

QPointF LocalWallpaperItemView::restingSpinnerTopLeft(const QRectF& card, const QSize& spinner) const
{
    // Between the placeholder's symbol and its loading text.
    const qreal textHeight = QFontMetricsF(Palette::font(kCaption2Size)).height();
    // The stack is symbol (24) + 8 + spinner + 8 + text, centred on the card; the spinner's top is
    // the stack's top plus 24 + 8. For a 20 px spinner and 13 px text: stack 73, top = centre −
    // 36.5 + 32 = centre − 4.5. paintPlaceholder uses the same stack, so the spinner lands in the
    // gap it leaves.
    const qreal stack = kPlaceholderSymbolSize + kStackSpacing + spinner.height() + kStackSpacing + textHeight;
    const qreal top = card.center().y() - stack / 2.0 + kPlaceholderSymbolSize + kStackSpacing;
    return QPointF(card.center().x() - spinner.width() / 2.0, top);
}

std::optional<LibraryCard::InfoPanel> LocalWallpaperItemView::infoPanel() const
{
    // Hover panel: the name as title, the size label as subtitle in red adjusted for the panel,
    // with PanelPadding (12) around it.
    InfoPanel panel;
    panel.title = m_wallpaper.name;
    panel.subtitle = isolatedValue(CatalogueRenditions::sizeLabel(m_wallpaper.width, m_wallpaper.height));
    panel.subtitleColor = onPanel(Palette::red());
    panel.padding = PanelPadding;
    return panel;
}

void LocalWallpaperItemView::paintFace(QPainter& painter, const QRectF& card)
{
    if (!m_fileAvailable)
        paintUnavailable(painter, card);
    else
        paintPicture(painter, card);
    // The play marker is drawn only for an available video; the unavailable face carries its own
    // warning symbol.
    if (m_wallpaper.isVideo && m_fileAvailable)
        paintMarker(painter, card, QStringLiteral("play.circle.fill"), white(0.7), black(0.5));
    // The hover panel repeats the size where the badge sits: the badge gives way to it.
    painter.save();
    // Hover 0 leaves the badge fully opaque and 1 hides it; the clamp keeps the opacity within
    // 0..1 for hover values outside that range.
    painter.setOpacity(1.0 - std::clamp(hover(), 0.0, 1.0));
    paintSizeBadge(painter, card);
    painter.restore();
}

void LocalWallpaperItemView::paintPicture(QPainter& painter, const QRectF& card)
{
    if (hasThumbnail())
        paintFilled(painter, card, thumbnail());
    else
        paintPlaceholder(painter, card);
}

void LocalWallpaperItemView::paintPlaceholder(QPainter& painter, const QRectF& card)
{
    // Vertical gradient from grey at 0.15 at the top to 0.08 at the bottom.
    QLinearGradient fill(card.topLeft(), card.bottomLeft());
    fill.setColorAt(0.0, gray(0.15));
    fill.setColorAt(1.0, gray(0.08));
    painter.fillRect(card, fill);
    const QString symbol = m_wallpaper.isVideo ? QStringLiteral("video.fill") : QStringLiteral("photo.fill");
    // The spinner itself is not drawn here; the base card places it at restingSpinnerTopLeft.
    if (!isThumbnailLoading()) {
        // Nothing more will come: only the kind of file is shown.
        SymbolIcon::paint(painter, card, symbol, kPlaceholderSymbolSize, gray(0.4));
        return;
    }
    const QFont caption = Palette::font(kCaption2Size);
    const qreal textHeight = QFontMetricsF(caption).height();
    const qreal spinner = this->spinner()->sizeHint().height();
    const qreal stack = kPlaceholderSymbolSize + kStackSpacing + spinner + kStackSpacing + textHeight;
    // The symbol occupies a 24 px strip at the stack's top, and the text its last textHeight
    // pixels, leaving the spinner's gap between them.
    const qreal top = card.center().y() - stack / 2.0;
    SymbolIcon::paint(painter, QRectF(card.left(), top, card.width(), kPlaceholderSymbolSize), symbol,
                      kPlaceholderSymbolSize, gray(0.4));
    painter.setFont(caption);
    painter.setPen(gray(0.6));
    painter.drawText(QRectF(card.left(), top + stack - textHeight, card.width(), textHeight), Qt::AlignCenter,
                     loadingText());
}

void LocalWallpaperItemView::paintUnavailable(QPainter& painter, const QRectF& card)
{
    // A dimmed grey card with a warning symbol over its text.
    painter.fillRect(card, Palette::gray());
    // Black at 0.6 over the grey fill dims the card.
    painter.fillRect(card, black(0.6));
    const QString text = unavailableText();
    const QFont caption = Palette::font(kLocalCaptionSize, QFont::Medium);
    const QFontMetricsF metrics(caption);
    // The text is measured at the card's width minus 32 (16 px each side), with 1000 as an open
    // height limit, so the wrapped height sizes the stack.
    const QRectF textBounds
        = metrics.boundingRect(QRectF(0, 0, card.width() - 32, 1000), Qt::AlignHCenter | Qt::TextWordWrap, text);
    const qreal stack = kUnavailableSymbolSize + kStackSpacing + textBounds.height();
    // For example, with the card centre at y 100 and text 30 px high: stack 32 + 8 + 30 = 70,
    // symbol from 65 to 97, text from 105.
    qreal top = card.center().y() - stack / 2.0;
    SymbolIcon::paint(painter, QRectF(card.left(), top, card.width(), kUnavailableSymbolSize),
                      QStringLiteral("exclamationmark.triangle"), kUnavailableSymbolSize, Qt::white);
    top += kUnavailableSymbolSize + kStackSpacing;
    painter.setFont(caption);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(card.left() + 16, top, card.width() - 32, textBounds.height()),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
}

void LocalWallpaperItemView::paintSizeBadge(QPainter& painter, const QRectF& card)
{
    const QFont font = Palette::font(kCaption2Size, QFont::Medium);
    const QString text = isolatedValue(CatalogueRenditions::sizeLabel(m_wallpaper.width, m_wallpaper.height));
    const QFontMetricsF metrics(font);
    // The box is the text width plus 8 on each side and the font height plus 4 above and below,
    // anchored BadgeInset (12) from the card's left and bottom edges.
    const QSizeF box(metrics.horizontalAdvance(text) + 2 * kBadgePaddingX, metrics.height() + 2 * kBadgePaddingY);
    const QRectF badge(card.left() + BadgeInset, card.bottom() - BadgeInset - box.height(), box.width(), box.height());
    painter.fillPath(Painting::roundedRect(badge, kBadgeRadius), black(0.5));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, text);
}

} // namespace muralis
