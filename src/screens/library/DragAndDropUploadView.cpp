/*
 * A widget that collects files either from a drop or from the file panel and hands them to
 * onFilesPicked as local-file URLs. acceptedUrls is the single filter for drags: dragEnterEvent
 * uses it to refuse a drag, and dropEvent applies it again to the dropped data. The dragging flag
 * changes only the painting, giving a thicker accent border and tint. Extensions are lower-cased
 * once in the constructor, which makes the suffix test case-insensitive.
 */
#include "screens/library/DragAndDropUploadView.h"

#include "core/LocalizationManager.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"
#include "platform/FilePanels.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>

namespace muralis {

DragAndDropUploadView::DragAndDropUploadView(std::function<void(const QList<QUrl>&)> onFilesPicked,
                                             QStringList extensions, FilePanels& panels, QWidget* parent)
    : QWidget(parent)
    , m_onFilesPicked(std::move(onFilesPicked))
    , m_panels(panels)
{
    // Lower-cased so that a suffix such as JPG, lowered in acceptedUrls, matches jpg.
    for (const QString& extension : extensions)
        m_extensions << extension.toLower();
    setObjectName(QStringLiteral("dropZone"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(Height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QList<QUrl> DragAndDropUploadView::acceptedUrls(const QMimeData* mime) const
{
    QList<QUrl> accepted;
    // With no data or no URLs the list is empty, which makes dragEnterEvent refuse the drag.
    if (!mime || !mime->hasUrls())
        return accepted;
    QSet<QString> seen;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo file(url.toLocalFile());
        // The extension is checked before isFile, so a directory whose name ends in .jpg is still
        // rejected; suffix() takes only the text after the last dot, so clip.tar.mp4 counts as
        // mp4.
        if (!m_extensions.contains(file.suffix().toLower()) || !file.isFile())
            continue;
        // Duplicates are keyed on the canonical path, which resolves symlinks, so one file dropped
        // under two names counts once; the URL passed on keeps the absolute path as dropped.
        const QString key = file.canonicalFilePath();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        accepted.append(QUrl::fromLocalFile(file.absoluteFilePath()));
    }
    return accepted;
}

void DragAndDropUploadView::openFilePicker()
{
    QStringList patterns;
    // Each extension gives two patterns, for example png gives *.png and *.PNG.
    for (const QString& extension : std::as_const(m_extensions))
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    // The reply captures a copy of the callback rather than this, so it never touches the widget.
    auto onFilesPicked = m_onFilesPicked;
    m_panels.chooseFiles(L(QStringLiteral("pictures_and_videos")), patterns, [onFilesPicked](const QStringList& paths) {
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        // A cancelled panel returns no paths, and nothing is called.
        if (!urls.isEmpty() && onFilesPicked)
            onFilesPicked(urls);
    });
}

void DragAndDropUploadView::setDragging(bool dragging)
{
    // Repaints only on a real change.
    if (dragging == m_isDragging)
        return;
    m_isDragging = dragging;
    update();
}

void DragAndDropUploadView::mouseReleaseEvent(QMouseEvent* event)
{
    // Acts like a button: releasing outside the zone after pressing in it opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openFilePicker();
    QWidget::mouseReleaseEvent(event);
}

void DragAndDropUploadView::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptedUrls(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    // Accepting here is what lets Qt send move and drop events; the highlight shows only for drags
    // that carry a usable file.
    event->acceptProposedAction();
    setDragging(true);
}

void DragAndDropUploadView::dragMoveEvent(QDragMoveEvent* event)
{
    // Reached only after dragEnterEvent accepted, so every move is accepted.
    event->acceptProposedAction();
}

void DragAndDropUploadView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDragging(false);
    QWidget::dragLeaveEvent(event);
}

void DragAndDropUploadView::dropEvent(QDropEvent* event)
{
    // The highlight is cleared before either branch, so a refused drop does not leave it lit.
    setDragging(false);
    const QList<QUrl> urls = acceptedUrls(event->mimeData());
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (m_onFilesPicked)
        m_onFilesPicked(urls);
}

void DragAndDropUploadView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal line = m_isDragging ? 3.0 : 1.5;
    // Insets by half the pen width so the stroke stays inside the widget: with a 3.0 line, each
    // edge moves in by 1.5.
    const QRectF zone = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    const QPainterPath shape = Painting::roundedRect(zone, CornerRadius);
    painter.fillPath(shape,
                     m_isDragging ? Palette::withOpacity(Palette::accent(), 0.08)
                                  : Palette::withOpacity(Palette::secondaryLabel(), 0.06));
    painter.setPen(QPen(m_isDragging ? Palette::accent() : Palette::withOpacity(Palette::secondaryLabel(), 0.3), line));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);

    const QFont font = Palette::font(TextSize, QFont::Medium);
    const QString text
        = L(QStringLiteral("drag_files_here")) + QLatin1Char('\n') + L(QStringLiteral("or_click_to_select"));
    const QFontMetricsF metrics(font);
    const qreal textHeight = metrics.lineSpacing() * 2;
    // Centres the symbol, the gap and the two text lines as one block: with a line spacing of 18,
    // the block is 36 + 10 + 36 = 82, so top is the centre minus 41.
    const qreal top = zone.center().y() - (SymbolSize + Spacing + textHeight) / 2.0;
    SymbolIcon::paint(painter, QRectF(zone.left(), top, zone.width(), SymbolSize),
                      QStringLiteral("square.and.arrow.up.on.square"), SymbolSize,
                      m_isDragging ? Palette::accent() : Palette::secondaryLabel());
    painter.setFont(font);
    painter.setPen(Palette::primaryLabel());
    painter.drawText(QRectF(zone.left(), top + SymbolSize + Spacing, zone.width(), textHeight),
                     Qt::AlignHCenter | Qt::AlignTop, text);
}

} // namespace muralis
