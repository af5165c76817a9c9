/*
 * Takes the panel's rows from the catalogue once, at construction, and keeps one check flag per
 * row in m_marks. updateMarks fills those flags at construction and again whenever the library's
 * downloaded items or the screen configuration change, and it repaints only when a flag flips.
 * sizeHint and paintEvent lay out the same stack: a title, then one capsule per row, anchored to
 * the trailing edge and drawn with the same fonts and paddings. sizeHint always leaves room for a
 * check, while painting widens only the capsules of marked rows. Painting forces left-to-right
 * text and mirrors each rectangle itself in a right-to-left window.
 */
#include "screens/browse/VideoResolutionOverlay.h"

#include "catalog/CatalogueRenditions.h"
#include "catalog/DownloadAddress.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "core/LocalizationManager.h"
#include "engine/DisplayManager.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"

#include <QPainter>
#include <QSet>

#include <algorithm>

namespace muralis {

namespace {

constexpr qreal kTitleOpacity = 0.8;
constexpr qreal kResolutionVeilOpacity = 0.3;
constexpr qreal kRowOpacity = 0.6;

} // namespace

VideoResolutionOverlay::VideoResolutionOverlay(const WallpaperItem& wallpaper, LibraryStore& library,
                                               DownloadQueue& downloads, DisplayManager& displays, QWidget* parent)
    : QWidget(parent)
    , m_wallpaper(wallpaper)
    , m_library(library)
    , m_downloads(downloads)
    , m_rows(CatalogueRenditions::videoResolutions(wallpaper).mid(0, MaxRows))
{
    setObjectName(QStringLiteral("videoResolutionOverlay"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Mouse events go to whatever widget lies beneath the panel, so the panel never takes a click
    // or hover.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A download recorded while the panel shows adds its check; another main screen
    // may make an "original" download name another rendition.
    connect(&m_library, &LibraryStore::downloadedItemsChanged, this, &VideoResolutionOverlay::updateMarks);
    connect(&displays, &DisplayManager::screenConfigurationChanged, this, &VideoResolutionOverlay::updateMarks);
    // Runs once here so that m_marks holds one flag per row before the first paint; paintEvent
    // indexes it by row position.
    updateMarks();
}

bool VideoResolutionOverlay::isMarked(const Row& row) const
{
    // Rows are matched with ==; a row that is not on show gives -1, and so false.
    const qsizetype index = m_rows.indexOf(row);
    return index >= 0 && m_marks.at(index);
}

void VideoResolutionOverlay::updateMarks()
{
    // A rendition is held when a download of the item, at whatever key, fetched its
    // file: each record's address is worked out once.
    QSet<QString> heldAddresses;
    // Records are turned into addresses only when at least one row carries a link; rows without
    // links are checked by key alone.
    const bool hasRenditions
        = std::any_of(m_rows.cbegin(), m_rows.cend(), [](const Row& row) { return !row.link.isEmpty(); });
    if (hasRenditions) {
        // Can be empty; it is passed as is to addressFor, which uses it to name the file of an
        // "original" download.
        const std::optional<QSize> screen = m_downloads.mainScreenPixels();
        for (const DownloadedItem& record : m_library.downloadedItems()) {
            // Records of other wallpapers are skipped, and records that lead to the same address
            // count once in the set.
            if (record.wallpaper.id == m_wallpaper.id)
                heldAddresses.insert(DownloadAddress::addressFor(m_wallpaper, record.resolution, screen));
        }
    }
    QList<bool> marks;
    marks.reserve(m_rows.size());
    for (const Row& row : std::as_const(m_rows))
        marks.append(row.link.isEmpty() ? m_library.isDownloaded(m_wallpaper, row.key)
                                        : heldAddresses.contains(row.link));
    // Skips the repaint when nothing changed. With no rows, the new list and the initial empty
    // m_marks are equal, so no update is requested.
    if (marks == m_marks)
        return;
    m_marks = marks;
    update();
}

QSize VideoResolutionOverlay::sizeHint() const
{
    const QFontMetrics title(Palette::font(TitleSize, QFont::Medium));
    const QFontMetrics label(Palette::font(LabelSize, QFont::Medium));
    int width = title.horizontalAdvance(L(QStringLiteral("video_resolution")));
    int height = title.height();
    const QList<Row>& rows = m_rows;
    for (const Row& row : rows) {
        // For example, a 60-point label gives 60 + 8 + 12 + 2 × 8 = 96.
        const int rowWidth = label.horizontalAdvance(row.label) + RowContentSpacing + int(CheckSize) + 2 * RowPaddingX;
        width = std::max(width, rowWidth);
    }
    if (!rows.isEmpty())
        height += Spacing + int(rows.size()) * (label.height() + 2 * RowPaddingY) + int(rows.size() - 1) * RowSpacing;
    return {width + 2 * Padding, height + 2 * Padding};
}

void VideoResolutionOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A size such as "3840×2160" reads width first: in a right-to-left paragraph its
    // numbers would swap. The panel's content keeps to its trailing side, mirrored in
    // a right-to-left window as the rest of the window is.
    painter.setLayoutDirection(Qt::LeftToRight);
    const QRectF panel = rect();
    const bool mirrored = isRightToLeft();
    const auto place = [&](const QRectF& r) {
        // Reflects the rectangle across the panel's width: in a 200-wide panel, a rectangle ending
        // at 188 starts at 12.
        return mirrored ? QRectF(panel.width() - r.right(), r.top(), r.width(), r.height()) : r;
    };
    const QPainterPath shape = Painting::roundedRect(panel, CornerRadius);
    painter.fillPath(shape, materialColor(Material::UltraThin));
    // The material goes down first, then a black veil at 30 per cent (alpha 76) over it.
    painter.fillPath(shape, QColor(0, 0, 0, int(255 * kResolutionVeilOpacity)));

    const QFont titleFont = Palette::font(TitleSize, QFont::Medium);
    const QFont labelFont = Palette::font(LabelSize, QFont::Medium);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics labelMetrics(labelFont);
    // Each row is right-anchored to this edge before place() mirrors it.
    const qreal right = panel.right() - Padding;
    qreal y = Padding;
    painter.setFont(titleFont);
    painter.setPen(Palette::withOpacity(Qt::white, kTitleOpacity));
    // The painter is left-to-right, so AlignLeft and AlignRight mean the literal sides: the title
    // sits at the trailing side in both directions.
    painter.drawText(place(QRectF(Padding, y, right - Padding, titleMetrics.height())),
                     (mirrored ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                     L(QStringLiteral("video_resolution")));
    y += titleMetrics.height() + Spacing;

    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows.at(i);
        // Relies on m_marks having exactly one flag per row, which updateMarks keeps.
        const bool marked = m_marks.at(i);
        const qreal textWidth = labelMetrics.horizontalAdvance(row.label);
        // The capsule grows by the check and its gap only when the row is marked.
        const qreal contentWidth = textWidth + (marked ? RowContentSpacing + CheckSize : 0);
        const qreal rowHeight = labelMetrics.height() + 2 * RowPaddingY;
        // The capsule's right edge is fixed at `right`, and its left edge is found from the
        // content width plus padding on both sides.
        const QRectF box(right - contentWidth - 2 * RowPaddingX, y, contentWidth + 2 * RowPaddingX, rowHeight);
        painter.fillPath(Painting::roundedRect(place(box), RowCornerRadius), QColor(0, 0, 0, int(255 * kRowOpacity)));
        painter.setFont(labelFont);
        painter.setPen(Qt::white);
        painter.drawText(place(QRectF(box.left() + RowPaddingX, y, textWidth, rowHeight)),
                         Qt::AlignLeft | Qt::AlignVCenter, row.label);
        if (marked) {
            // The check sits against the capsule's inner right padding, centred vertically in the
            // row.
            const QRectF check(box.right() - RowPaddingX - CheckSize, y + (rowHeight - CheckSize) / 2, CheckSize,
                               CheckSize);
            SymbolIcon::paint(painter, place(check), QStringLiteral("checkmark.circle.fill"), CheckSize,
                              Palette::green());
        }
        y += rowHeight + RowSpacing;
    }
}

} // namespace muralis
