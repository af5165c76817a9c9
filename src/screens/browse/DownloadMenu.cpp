/*
 * Builds a popup menu of download sizes: a note line that stays hidden until it has text, one
 * checkable row per resolution in the order given, and, when a custom size is offered, a divider
 * and an uncheckable custom row. m_rows and m_resolutions stay parallel by index, so refresh can
 * ask the caller about each resolution and mark its row. refresh and setNote both end in
 * describeRows, which keeps each row's accessible description in step with the note. A key filter
 * on every row moves focus round the rows. The paint draws shadow, fill and rim inside the margin
 * that the layout leaves.
 */
#include "screens/browse/DownloadMenu.h"

#include "core/LocalizationManager.h"
#include "kit/AccessibleRole.h"
#include "kit/Announcement.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "screens/browse/DownloadMenuRow.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace muralis {

namespace {

constexpr qreal kRimStartOpacity = 0.4;
constexpr qreal kRimEndOpacity = 0.1;
constexpr qreal kDividerOpacity = 0.12;

} // namespace

int DownloadMenu::shadowMargin()
{
    // Rounded up, so the whole blur and its downward offset fit inside the widget. The layout
    // margins and menuRect both use this value, so the rows sit exactly inside the painted box.
    return int(std::ceil(Painting::shadowMargin(ShadowRadius, {0, ShadowOffsetY})));
}

DownloadMenu::DownloadMenu(const Resolutions& resolutions, bool offersCustomSize, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("downloadMenu"));
    setAttribute(Qt::WA_TranslucentBackground);
    AccessibleRole::set(this, QAccessible::PopupMenu);
    setAccessibleName(L(QStringLiteral("download")));
    const int margin = shadowMargin();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(0);
    // Each row below is appended in the same order, so m_resolutions.at(i) is always the
    // resolution of m_rows.at(i).
    m_resolutions = resolutions;
    auto* note = new QLabel(this);
    note->setObjectName(QStringLiteral("downloadMenuNote"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setFont(Palette::font(NoteSize));
    note->setContentsMargins(DownloadMenuRow::PaddingX, DownloadMenuRow::PaddingY, DownloadMenuRow::PaddingX, 0);
    QPalette notePalette = note->palette();
    notePalette.setColor(QPalette::WindowText, Palette::secondaryLabel());
    note->setPalette(notePalette);
    // It stays hidden until setNote is given non-empty text.
    note->hide();
    column->addWidget(note);
    m_note = note;
    for (const CatalogueRenditions::Resolution& resolution : resolutions) {
        auto* row = new DownloadMenuRow(resolution.label, resolution.key, true, this);
        // The row is captured so that handleMenuRowHover can record the hover under that row's
        // key.
        connect(row, &DownloadMenuRow::hoverChanged, this,
                [this, row](bool hovering) { handleMenuRowHover(row, hovering); });
        // The kept download's row starts nothing: it says so to whoever cannot see the check.
        connect(row, &QAbstractButton::clicked, this, [this, row] {
            // The downloaded state is read at click time, so a later refresh decides what a click
            // does.
            if (!row->isDownloaded())
                emit resolutionChosen(row->key());
            else
                Announcement::announce(row, L(QStringLiteral("custom_size_already_downloaded")));
        });
        column->addWidget(row);
        // Each row is filtered so that eventFilter sees its key presses and keeps focus inside the
        // menu.
        row->installEventFilter(this);
        m_rows.append(row);
    }
    // A video comes in the renditions it has: it offers no size of the user's own.
    if (!offersCustomSize)
        return;
    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    // A black divider with alpha int(255 × 0.12) = 30.
    palette.setColor(QPalette::Window, QColor(0, 0, 0, int(255 * kDividerOpacity)));
    divider->setPalette(palette);
    column->addWidget(divider);
    // Not checkable, and keyed by CustomKey so that row("custom") finds it. refresh only walks
    // m_rows, so it never marks this row downloaded.
    m_custom = new DownloadMenuRow(L(QStringLiteral("custom_resolution")), QString::fromLatin1(CustomKey), false, this);
    // Set after the row's constructor has set its own font, so 13 replaces the row's TextSize of
    // 14.
    m_custom->setFont(Palette::font(13));
    connect(m_custom, &DownloadMenuRow::hoverChanged, this,
            [this](bool hovering) { handleMenuRowHover(m_custom, hovering); });
    connect(m_custom, &QAbstractButton::clicked, this, &DownloadMenu::customChosen);
    m_custom->installEventFilter(this);
    column->addWidget(m_custom);
}

QList<DownloadMenuRow*> DownloadMenu::choosableRows() const
{
    QList<DownloadMenuRow*> rows;
    // The custom row comes last, and null, disabled and hidden rows are skipped, so this order is
    // the keyboard order.
    for (DownloadMenuRow* row : m_rows + QList<DownloadMenuRow*>{m_custom})
        if (row && row->isEnabled() && !row->isHidden())
            rows.append(row);
    return rows;
}

bool DownloadMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QList<DownloadMenuRow*> rows = choosableRows();
    const qsizetype at = rows.indexOf(static_cast<DownloadMenuRow*>(watched));
    // A key press on a row that is not choosable, such as a disabled one, passes through
    // unhandled.
    if (rows.isEmpty() || at < 0)
        return QWidget::eventFilter(watched, event);
    qsizetype to = -1;
    switch (key->key()) {
    case Qt::Key_Down:
    case Qt::Key_Tab:
        // This wraps round: with 3 rows, Down on row 2 gives (2 + 1) % 3 = 0.
        to = (at + 1) % rows.size();
        break;
    case Qt::Key_Up:
    case Qt::Key_Backtab:
        // Adding the size first keeps the value non-negative: with 3 rows, Up on row 0 gives (0 +
        // 3 − 1) % 3 = 2.
        to = (at + rows.size() - 1) % rows.size();
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = rows.size() - 1;
        break;
    default:
        // Escape and every other key go on to the default handling.
        return QWidget::eventFilter(watched, event);
    }
    // Returning true consumes Tab and Shift+Tab as well, so focus never leaves the rows.
    rows.at(to)->setFocus(key->key() == Qt::Key_Backtab ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

DownloadMenuRow* DownloadMenu::row(const QString& key) const
{
    for (DownloadMenuRow* row : m_rows)
        if (row->key() == key)
            return row;
    // With duplicate keys the first row wins. The custom key gives m_custom, which is null when no
    // custom size was offered.
    return key == QLatin1String(CustomKey) ? m_custom : nullptr;
}

std::optional<CatalogueRenditions::Resolution> DownloadMenu::resolution(const DownloadMenuRow* row) const
{
    const qsizetype index = m_rows.indexOf(row);
    // The custom row, or a row from elsewhere, gives −1 and so no value.
    return index >= 0 ? std::optional(m_resolutions.at(index)) : std::nullopt;
}

void DownloadMenu::refresh(const std::function<bool(const CatalogueRenditions::Resolution&)>& isDownloaded)
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        DownloadMenuRow* row = m_rows.at(i);
        row->setDownloaded(isDownloaded(m_resolutions.at(i)));
        // A row that has just become downloaded loses its highlight. A row no longer downloaded
        // gets back its recorded hover; keys never hovered read as false.
        row->setHighlighted(m_hoverStates.value(row->key()) && !row->isDownloaded());
    }
    describeRows();
}

void DownloadMenu::describeRows()
{
    for (DownloadMenuRow* row : m_rows + QList<DownloadMenuRow*>{m_custom}) {
        if (!row)
            continue;
        // Every row but a downloaded one takes the note as its description, even when the note is
        // empty.
        const QString description = row->isDownloaded() ? L(QStringLiteral("download_complete")) : m_note->text();
        // Unchanged descriptions are left untouched on repeated refreshes.
        if (row->accessibleDescription() != description)
            row->setAccessibleDescription(description);
    }
}

void DownloadMenu::setNote(const QString& note)
{
    m_note->setText(note);
    // An empty note hides the label, so the layout gives it no room.
    m_note->setVisible(!note.isEmpty());
    describeRows();
}

QString DownloadMenu::note() const
{
    return m_note->text();
}

void DownloadMenu::handleMenuRowHover(DownloadMenuRow* row, bool hovering)
{
    // A downloaded row keeps no hover.
    if (row->isDownloaded())
        return;
    // Entries are written for both enter and leave and never removed, so refresh can restore a
    // highlight later.
    m_hoverStates.insert(row->key(), hovering);
    row->setHighlighted(hovering);
}

QRect DownloadMenu::menuRect() const
{
    const int margin = shadowMargin();
    // With a margin of 30, for example, a 300×200 widget gives a 240×140 box at (30, 30).
    return rect().adjusted(margin, margin, -margin, -margin);
}

void DownloadMenu::enterEvent(QEnterEvent* event)
{
    emit hoverChanged(true);
    QWidget::enterEvent(event);
}

void DownloadMenu::leaveEvent(QEvent* event)
{
    emit hoverChanged(false);
    QWidget::leaveEvent(event);
}

void DownloadMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = menuRect();
    // The shadow is painted first so that the opaque fill and the material tint cover it inside
    // the box.
    Painting::paintShadow(painter, box, CornerRadius, QColor(0, 0, 0, int(255 * ShadowOpacity)), ShadowRadius,
                          {0, ShadowOffsetY});
    const QPainterPath shape = Painting::roundedRect(box, CornerRadius);
    // Opaque enough to read over the card and the media below it.
    painter.fillPath(shape, QColor(0xf7, 0xf8, 0xfb));
    painter.fillPath(shape, materialColor(Material::Thick));
    QLinearGradient rim(box.topLeft(), box.bottomRight());
    rim.setColorAt(0.0, Palette::withOpacity(Qt::white, kRimStartOpacity));
    rim.setColorAt(1.0, Palette::withOpacity(Qt::white, kRimEndOpacity));
    painter.setPen(QPen(QBrush(rim), RimWidth));
    // Inset by half of RimWidth 1.5, so the centred pen stroke lies wholly inside the filled
    // shape.
    painter.drawPath(Painting::roundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), CornerRadius));
}

} // namespace muralis
