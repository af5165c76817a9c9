/*
 * Builds the pagination bar: a row of page and navigation buttons, a jump phrase with a field and
 * a button, and a page information label, painted on a rounded shadowed card. Static helpers do
 * the page arithmetic that rebuildButtons() and jumpToEnteredPage() use. Clicks and jumps go
 * through requestPage() to the caller's callback; the caller answers with setValues(), which
 * rebuilds the buttons. arrange() puts the jump group and the information either after the buttons
 * or on a second row, depending on whether width() reaches oneRowWidth().
 */
#include "screens/browse/PaginationView.h"

#include "core/LocalizationManager.h"
#include "kit/AccessibleRole.h"
#include "kit/Labels.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "screens/browse/PageButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace muralis {

namespace {

// navigation() gives the navigation buttons these object names, and navigationButton() finds them
// by the same names.
const QString kFirstPage = QStringLiteral("firstPage");
const QString kPreviousPage = QStringLiteral("previousPage");
const QString kNextPage = QStringLiteral("nextPage");
const QString kLastPage = QStringLiteral("lastPage");

// Rounded up to whole pixels so the layout margins are never narrower than the shadow.
int shadowMargin()
{
    return int(std::ceil(Painting::shadowMargin(PaginationView::ShadowRadius, {0, PaginationView::ShadowOffsetY})));
}

} // namespace

qint64 PaginationView::totalPages(qint64 totalResults, qint64 perPage)
{
    // A page size below 1 would divide by zero below, so it counts as no pages.
    if (totalResults <= 0 || perPage < 1)
        return 0;
    // Rounded up without forming totalResults + perPage, which could overflow.
    return totalResults / perPage + (totalResults % perPage != 0 ? 1 : 0);
}

QList<qint64> PaginationView::visiblePages(qint64 currentPage, qint64 totalPages)
{
    QList<qint64> pages;
    // With seven or fewer pages every page is listed; with 0 pages, page 1 is still listed, so the
    // bar always shows a number.
    if (totalPages < MaxVisiblePages + 1) {
        for (qint64 page = 1; page <= std::max<qint64>(1, totalPages); ++page)
            pages.append(page);
        return pages;
    }
    // With 20 pages and page 10 current, start = max(1, min(14, 7)) = 7, so pages 7 to 13 are
    // shown. With page 2 current, the start is clamped to 1 (pages 1 to 7). With page 19 current,
    // the start is capped at 14 (pages 14 to 20).
    const qint64 start = std::max<qint64>(1, std::min<qint64>(totalPages - 6, currentPage - 3));
    const qint64 end = std::min<qint64>(start + 6, totalPages);
    for (qint64 page = start; page <= end; ++page)
        pages.append(page);
    return pages;
}

std::optional<qint64> PaginationView::parsePageNumber(const QString& text)
{
    // Only an optional sign and ASCII digits pass. toLongLong then fails for a number outside
    // qint64, which also yields nullopt.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

QString PaginationView::pageInfoText(qint64 currentPage, qint64 lastPage, qint64 totalResults)
{
    QString text = L(QStringLiteral("page_info"), totalResults); // its one-form follows the number of results
    // Each placeholder is filled with the localised form of its number after the lookup.
    text.replace(QStringLiteral("{current}"), localizedNumber(currentPage));
    text.replace(QStringLiteral("{total}"), localizedNumber(lastPage));
    text.replace(QStringLiteral("{results}"), localizedNumber(totalResults));
    return text;
}

QStringList PaginationView::jumpPhraseAround(const QString& phrase)
{
    const QString field = QStringLiteral("{page}");
    // For "Go to page {page}" this gives "Go to page" and an empty string. A phrase without the
    // field puts all its words before the field.
    const qsizetype at = phrase.indexOf(field);
    if (at < 0)
        return {phrase.trimmed(), QString()};
    return {phrase.left(at).trimmed(), phrase.mid(at + field.size()).trimmed()};
}

PaginationView::PaginationView(qint64 currentPage, qint64 totalResults, qint64 perPage, PageChange onPageChange,
                               const QString& jumpToPage, QWidget* parent)
    : QWidget(parent)
    , m_currentPage(currentPage)
    , m_totalResults(totalResults)
    , m_perPage(perPage)
    , m_onPageChange(std::move(onPageChange))
{
    // Only the card drawn in paintEvent() shows; its rounded corners and shadow sit over whatever
    // lies behind the bar.
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // One row when it fits; else the jump and the page information go on a second
    // line, so that no word is ever cut (arrange()).
    m_rows = new QVBoxLayout(this);
    const int m = shadowMargin();
    // The margins hold the shadow around the card plus the bar's padding inside it.
    m_rows->setContentsMargins(m + PaddingX, m + PaddingY, m + PaddingX, m + PaddingY);
    m_rows->setSpacing(RowSpacing);
    // The bar says how small it may be (minimumSizeHint()), not its one-row layout.
    m_rows->setSizeConstraint(QLayout::SetNoConstraint);
    m_firstRow = new QHBoxLayout;
    m_firstRow->setSpacing(0);
    m_secondRow = new QHBoxLayout;
    m_secondRow->setSpacing(0);
    m_rows->addLayout(m_firstRow);
    m_rows->addLayout(m_secondRow);

    // Page buttons carry their own margins around the label; the row's spacing
    // lessens by the same amount.
    m_buttonRow = new QHBoxLayout;
    // 8 - 2 * 4 = 0, because the two 4 px button margins already leave 8 between neighbouring
    // labels.
    m_buttonRow->setSpacing(Spacing - 2 * PageButton::MarginX);
    m_buttonRow->setContentsMargins(0, 0, 0, 0);

    // The jump reads as one phrase of the language ("Go to page [n]", "[n] ページへ"):
    // its words before and after the field, then the button.
    m_jumpGroup = new QWidget(this);
    m_jumpGroup->setObjectName(QStringLiteral("jumpGroup"));
    m_jumpGroup->setAttribute(Qt::WA_TranslucentBackground);
    auto* jump = new QHBoxLayout(m_jumpGroup);
    jump->setSpacing(JumpSpacing);
    jump->setContentsMargins(0, 0, 0, 0);
    const QFont fieldFont = Palette::font(12, QFont::Medium);
    const QStringList phrase = jumpPhraseAround(L(QStringLiteral("jump_to_page_field")));
    m_jumpBefore = makePlainLabel(phrase.at(0), fieldFont, Palette::secondaryLabel(), m_jumpGroup);
    m_jumpBefore->setObjectName(QStringLiteral("jumpBefore"));
    // A hidden label takes no place or spacing in the row, so an empty half of the phrase leaves
    // no gap.
    m_jumpBefore->setVisible(!phrase.at(0).isEmpty());
    jump->addWidget(m_jumpBefore);

    m_jumpField = new QLineEdit(m_jumpGroup);
    m_jumpField->setObjectName(QStringLiteral("jumpField"));
    m_jumpField->setFont(fieldFont);
    m_jumpField->setAlignment(Qt::AlignCenter);
    m_jumpField->setPlaceholderText(L(QStringLiteral("page_number")));
    m_jumpField->setAccessibleName(L(QStringLiteral("page_number")));
    // The field width is 40 plus 12, the two 6 px side paddings of the style sheet below.
    m_jumpField->setFixedWidth(JumpFieldWidth + 12);
    m_jumpField->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 6px;"
                                              " padding: 4px 6px; }")
                                   .arg(materialColor(Material::Regular).name(QColor::HexArgb),
                                        Palette::withOpacity(Palette::accent(), 0.3).name(QColor::HexArgb)));
    Palette::useFieldTextColours(m_jumpField);
    m_jumpField->setText(jumpToPage);
    connect(m_jumpField, &QLineEdit::returnPressed, this, &PaginationView::jumpToEnteredPage);
    jump->addWidget(m_jumpField);

    m_jumpAfter = makePlainLabel(phrase.at(1), fieldFont, Palette::secondaryLabel(), m_jumpGroup);
    m_jumpAfter->setObjectName(QStringLiteral("jumpAfter"));
    m_jumpAfter->setVisible(!phrase.at(1).isEmpty());
    jump->addWidget(m_jumpAfter);

    m_jumpButton = new QPushButton(L(QStringLiteral("jump_to_page")), m_jumpGroup);
    m_jumpButton->setObjectName(QStringLiteral("jumpButton"));
    m_jumpButton->setFont(Palette::font(11, QFont::Medium));
    m_jumpButton->setCursor(Qt::PointingHandCursor);
    m_jumpButton->setFlat(true);
    m_jumpButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                               " border-radius: 6px; padding: 4px 10px; }"
                                               "QPushButton:pressed { background: %2; }")
                                    .arg(Palette::whiteTextFill(Palette::blue()).name(),
                                         Palette::whiteTextFill(Palette::blue()).darker(115).name()));
    connect(m_jumpButton, &QPushButton::clicked, this, &PaginationView::jumpToEnteredPage);
    jump->addWidget(m_jumpButton);

    // The label stays empty until rebuildButtons() fills it.
    m_pageInfo = makePlainLabel(QString(), Palette::font(11, QFont::Medium), Palette::secondaryLabel(), this);
    m_pageInfo->setObjectName(QStringLiteral("pageInfo"));

    // When the bar appears, the field shows the current page.
    m_jumpField->setText(QString::number(m_currentPage));
    // This must run last: it adds the buttons, fills the information and calls arrange(), which
    // places m_jumpGroup and m_pageInfo, so both must exist by then.
    rebuildButtons();
}

int PaginationView::oneRowWidth() const
{
    const QMargins margins = m_rows->contentsMargins();
    // The spacing after the buttons is reduced by MarginX, because the last button's own right
    // margin supplies the rest. The two Spacing terms flank the stretch before the information.
    return margins.left() + margins.right() + m_buttonRow->sizeHint().width() + (Spacing - PageButton::MarginX)
        + m_jumpGroup->sizeHint().width() + 2 * Spacing + m_pageInfo->sizeHint().width();
}

QSize PaginationView::minimumSizeHint() const
{
    // Two rows: the wider of the buttons and of the jump beside the page information.
    const QMargins margins = m_rows->contentsMargins();
    const int buttons = m_buttonRow->sizeHint().width() + PageButton::MarginX;
    const int jumpAndInfo = m_jumpGroup->sizeHint().width() + 2 * Spacing + m_pageInfo->sizeHint().width();
    // The height comes from the current arrangement, so it is taller once two rows are in use.
    return {margins.left() + margins.right() + std::max(buttons, jumpAndInfo), sizeHint().height()};
}

QSize PaginationView::sizeHint() const
{
    // The layout's hint reflects whichever arrangement arrange() chose last.
    return m_rows->sizeHint();
}

void PaginationView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Every resize checks again whether one row still fits.
    arrange();
}

bool PaginationView::event(QEvent* event)
{
    // The buttons' sizes settle once they are polished and shown, after the rows were
    // arranged: the rows are chosen again from the sizes they really take.
    if (event->type() == QEvent::LayoutRequest)
        arrange();
    return QWidget::event(event);
}

void PaginationView::arrange()
{
    const bool twoRows = width() < oneRowWidth();
    // The rows are rebuilt only when the choice flips, or after rebuildButtons() clears
    // m_arranged. A LayoutRequest that arrange() itself causes therefore returns here without
    // touching the rows.
    if (m_arranged && twoRows == m_twoRows)
        return;
    m_arranged = true;
    m_twoRows = twoRows;
    for (QHBoxLayout* row : {m_firstRow, m_secondRow}) {
        // Deleting a widget item leaves its widget alive, so m_jumpGroup and m_pageInfo survive to
        // be added again below.
        while (QLayoutItem* item = row->takeAt(0)) {
            // The button row is kept; the widgets' holders, spacers and stretches go.
            if (item->layout() != m_buttonRow)
                delete item;
        }
    }
    m_firstRow->addLayout(m_buttonRow);
    if (!twoRows) {
        // The last button's right margin already supplies MarginX of the gap.
        m_firstRow->addSpacing(Spacing - PageButton::MarginX);
        m_firstRow->addWidget(m_jumpGroup);
        // The row's spacing on both sides of the flexible space.
        m_firstRow->addSpacing(Spacing);
        m_firstRow->addStretch(1);
        m_firstRow->addSpacing(Spacing);
        m_firstRow->addWidget(m_pageInfo);
    } else {
        // The stretch keeps the buttons at the left when they are alone on the first row.
        m_firstRow->addStretch(1);
        // The jump lines up with the button labels, which sit MarginX inside their buttons.
        m_secondRow->addSpacing(PageButton::MarginX);
        m_secondRow->addWidget(m_jumpGroup);
        m_secondRow->addSpacing(Spacing);
        m_secondRow->addStretch(1);
        m_secondRow->addSpacing(Spacing);
        m_secondRow->addWidget(m_pageInfo);
    }
    // RowSpacing separates the rows only when both are in use.
    m_rows->setSpacing(twoRows ? RowSpacing : 0);
    // The parent queries sizeHint() again, which changes with the number of rows.
    updateGeometry();
}

void PaginationView::setValues(qint64 currentPage, qint64 totalResults, qint64 perPage)
{
    // The field is rewritten only when the page moves, so a typed number survives a change of
    // result count alone.
    const bool pageChanged = currentPage != m_currentPage;
    m_currentPage = currentPage;
    m_totalResults = totalResults;
    m_perPage = perPage;
    if (pageChanged)
        m_jumpField->setText(QString::number(currentPage));
    rebuildButtons();
}

QString PaginationView::jumpToPage() const
{
    return m_jumpField->text();
}

PageButton* PaginationView::navigationButton(const QString& name) const
{
    for (PageButton* button : m_navigationButtons) {
        if (button->objectName() == name)
            return button;
    }
    return nullptr;
}

void PaginationView::requestPage(qint64 page)
{
    // With no callback, requests go nowhere.
    if (m_onPageChange)
        m_onPageChange(page);
}

void PaginationView::jumpToEnteredPage()
{
    const QString text = m_jumpField->text();
    if (text.isEmpty())
        return;
    // This pattern tells a positive number too long for qint64 (value is nullopt) apart from other
    // bad input. For example, "99999999999999999999" goes to the last page, "-5" and "0" do
    // nothing, and "3x" does nothing.
    static const QRegularExpression positive(QStringLiteral("^[+]?[0-9]+$"));
    const std::optional<qint64> value = parsePageNumber(text);
    // A page past the last one (however long its number) goes to the last page, and
    // the field says which one that is.
    const bool pastTheLast = positive.match(text).hasMatch() && (!value || *value > lastPage());
    if (pastTheLast) {
        m_jumpField->setText(QString::number(lastPage()));
        requestPage(lastPage());
        return;
    }
    // Zero, negative and unparseable entries are ignored and the field is left as typed.
    if (!value || *value < 1)
        return;
    requestPage(*value);
}

void PaginationView::rebuildButtons()
{
    // A click may lead here through the caller: the clicked button goes later.
    for (PageButton* button : m_pageButtons + m_navigationButtons) {
        // Old buttons are hidden at once so they vanish before their deferred deletion.
        button->hide();
        m_buttonRow->removeWidget(button);
        button->deleteLater();
    }
    m_pageButtons.clear();
    m_navigationButtons.clear();

    const qint64 c = m_currentPage;
    const qint64 last = lastPage();
    // Navigation buttons are never active, and each one requests a fixed page that is captured
    // when the button is built.
    auto navigation = [this](const QString& name, const QString& key, qint64 page) {
        auto* button = new PageButton(
            L(key), false, [this, page] { requestPage(page); }, this);
        button->setObjectName(name);
        m_navigationButtons.append(button);
        m_buttonRow->addWidget(button);
    };
    // On page 1 neither first nor previous is shown.
    if (c > 1) {
        navigation(kFirstPage, QStringLiteral("first_page"), 1);
        navigation(kPreviousPage, QStringLiteral("previous_page"), c - 1);
    }
    for (const qint64 page : visiblePages()) {
        const bool active = page == c;
        auto* button = new PageButton(
            QString::number(page), active,
            [this, page, active] {
                // Clicking the current page requests nothing.
                if (!active)
                    requestPage(page);
            },
            this);
        button->setObjectName(QStringLiteral("page_%1").arg(page));
        // Heard as "Page 2", not a bare number.
        button->setAccessibleName(
            L(QStringLiteral("page_button_name")).replace(QStringLiteral("{page}"), localizedNumber(page)));
        // The page shown is the selected one of the numbers.
        AccessibleRole::setSelected(button, active);
        m_pageButtons.append(button);
        m_buttonRow->addWidget(button);
    }
    // lastPage() is at least 1, so with no results (page 1 of 1) neither next nor last appears.
    if (c < last) {
        navigation(kNextPage, QStringLiteral("next_page"), c + 1);
        navigation(kLastPage, QStringLiteral("last_page"), last);
    }
    m_pageInfo->setText(pageInfoText(c, last, m_totalResults));
    // Wider numbers or information may no longer fit one row.
    m_arranged = false;
    arrange();
}

QRectF PaginationView::barRect() const
{
    // The card is inset by the shadow margin on every side, so the shadow painted around it stays
    // within the widget.
    const qreal m = Painting::shadowMargin(ShadowRadius, {0, ShadowOffsetY});
    return QRectF(rect()).adjusted(m, m, -m, -m);
}

void PaginationView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = barRect();
    // The shadow is black at 10 % opacity (alpha 25).
    Painting::paintShadow(painter, bar, CornerRadius, QColor(0, 0, 0, int(255 * 0.1)), ShadowRadius,
                          {0, ShadowOffsetY});
    painter.fillPath(Painting::roundedRect(bar, CornerRadius), materialColor(Material::Thick));
    // The rim is drawn last, over the fill.
    Painting::paintCardRim(painter, bar, CornerRadius);
}

} // namespace muralis
