/*
 * Builds the update card as two columns, one with the status, buttons and new-version block and
 * one with the release notes, and keeps every label in step with UpdateManager. The constructor
 * connects each manager signal to its update method and then calls all four once, so the card
 * shows the current state before any signal arrives. The buttons only emit checkRequested,
 * settingsRequested or downloadRequested. m_checkAsked marks a check started from this card, so
 * that announceCheckResult speaks only for that check. setStacked switches the column direction,
 * and alignNotes runs again whenever the notes text changes or the notes viewport is resized.
 */
#include "screens/settings/AboutUpdateCard.h"

#include "catalog/UpdateError.h"
#include "catalog/UpdateManager.h"
#include "core/LocalizationManager.h"
#include "kit/Announcement.h"
#include "kit/BorderedButton.h"
#include "kit/Labels.h"
#include "kit/Palette.h"
#include "kit/ScrollViewStyling.h"
#include "kit/SymbolView.h"
#include "screens/settings/RoundedBox.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>

#include <algorithm>

namespace muralis {

namespace {

// Turns on word wrap and returns the same label, so it can wrap a makePlainLabel call in place.
QLabel* wrapping(QLabel* label)
{
    label->setWordWrap(true);
    return label;
}

// A row of a symbol, a text and the rest of the width.
QHBoxLayout* symbolRow(const QString& symbol, const QColor& color, QLabel* label, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    // The symbol is parented to `parent`, but the returned layout has none; the caller must add it
    // to a layout of that same widget.
    row->addWidget(new SymbolView(symbol, AboutUpdateCard::SymbolSize, color, parent), 0, Qt::AlignVCenter);
    row->addWidget(label, 1);
    return row;
}

// A date or a size kept on one line ("30 sept. 2026", "24,0 Mo"): its spaces do not break.
QString unbroken(QString date)
{
    // Only the ordinary space U+0020 becomes a no-break space, so word wrap cannot split the value
    // there; tabs and other whitespace are left as they are.
    return date.replace(u' ', QChar(0x00A0));
}

} // namespace

AboutUpdateCard::AboutUpdateCard(UpdateManager& updates, QWidget* parent) : QWidget(parent), m_updates(updates)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // A QBoxLayout rather than a QHBoxLayout, so that setStacked can change its direction later
    // without rebuilding the columns.
    m_columns = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(ColumnSpacing);
    // Both columns get stretch 1, so side by side they share the width equally, and AlignTop keeps
    // the shorter one at the top.
    m_columns->addWidget(buildStatusColumn(), 1, Qt::AlignTop);
    m_columns->addWidget(buildNotesColumn(), 1, Qt::AlignTop);

    connect(&m_updates, &UpdateManager::isCheckingUpdateChanged, this, &AboutUpdateCard::updateChecking);
    connect(&m_updates, &UpdateManager::lastCheckDateChanged, this, &AboutUpdateCard::updateLastCheck);
    connect(&m_updates, &UpdateManager::checkFinished, this, &AboutUpdateCard::announceCheckResult);
    connect(&m_updates, &UpdateManager::hasNewVersionChanged, this, &AboutUpdateCard::updateNewVersion);
    connect(&m_updates, &UpdateManager::latestVersionChanged, this, &AboutUpdateCard::updateNewVersion);
    // New update info changes both the date and size in the new-version block and the notes, so
    // both are refreshed.
    connect(&m_updates, &UpdateManager::updateInfoChanged, this, [this] {
        updateNewVersion();
        updateNotes();
    });
    // These first calls fill the labels and set visibility from the manager's state at
    // construction; the signals only report later changes.
    updateChecking();
    updateLastCheck();
    updateNewVersion();
    updateNotes();
}

QWidget* AboutUpdateCard::buildStatusColumn()
{
    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("updateStatusColumn"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing);

    // The installed version is written once here; no connected signal rewrites it later.
    auto* version
        = wrapping(makePlainLabel(labelledValue(L(QStringLiteral("current_version")), m_updates.currentVersion()),
                                  Palette::font(RowTextSize), Palette::primaryLabel(), column));
    layout->addLayout(symbolRow(QStringLiteral("info.circle.fill"), Palette::blue(), version, column));
    // Created empty; updateLastCheck fills it from the constructor.
    m_lastCheck = wrapping(makePlainLabel(QString(), Palette::font(RowTextSize), Palette::primaryLabel(), column));
    m_lastCheck->setObjectName(QStringLiteral("lastCheckLabel"));
    layout->addLayout(symbolRow(QStringLiteral("clock.fill"), Palette::orange(), m_lastCheck, column));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(ButtonSpacing);
    // Stretches on both sides centre the two buttons in the column.
    buttons->addStretch(1);
    // Created without text; updateChecking gives it its text and symbol for the current checking
    // state.
    m_checkButton = new BorderedButton(QString(), BorderedButton::Prominence::prominent,
                                       BorderedButton::ControlSize::regular, column);
    m_checkButton->setObjectName(QStringLiteral("checkUpdateButton"));
    connect(m_checkButton, &QAbstractButton::clicked, this, [this] {
        // Pressed again while it checks: the one check runs on.
        if (m_updates.isCheckingUpdate())
            return;
        // Set before the signal is emitted. Only announceCheckResult clears it, when the manager
        // next reports checkFinished.
        m_checkAsked = true;
        emit checkRequested();
    });
    buttons->addWidget(m_checkButton);
    m_settingsButton = new BorderedButton(L(QStringLiteral("settings")), BorderedButton::Prominence::standard,
                                          BorderedButton::ControlSize::regular, column);
    m_settingsButton->setObjectName(QStringLiteral("updateSettingsButton"));
    // Beside the sidebar's own "Settings": the name says which settings.
    m_settingsButton->setAccessibleName(L(QStringLiteral("update_settings")));
    connect(m_settingsButton, &QAbstractButton::clicked, this, &AboutUpdateCard::settingsRequested);
    buttons->addWidget(m_settingsButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // The new-version block sits below the buttons; updateNewVersion shows it only while a newer
    // version is known.
    layout->addWidget(buildNewVersionBlock(column));
    return column;
}

QWidget* AboutUpdateCard::buildNewVersionBlock(QWidget* parent)
{
    // Green tint: a 10% fill and a 30% outline, 1 pixel wide.
    auto* block = new RoundedBox(
        {BoxCornerRadius, Palette::withOpacity(Palette::green(), 0.1), Palette::withOpacity(Palette::green(), 0.3), 1},
        parent);
    block->setObjectName(QStringLiteral("newVersionBlock"));
    // Kept so updateNewVersion can toggle the block's visibility.
    m_newVersionBlock = block;
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(BlockPaddingX, BlockPaddingY, BlockPaddingX, BlockPaddingY);
    row->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), SymbolSize, Palette::green(), block),
                   0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_latestVersion = wrapping(
        makePlainLabel(QString(), Palette::font(RowTextSize, QFont::Medium), Palette::primaryLabel(), block));
    m_latestVersion->setObjectName(QStringLiteral("latestVersionLabel"));
    texts->addWidget(m_latestVersion);
    m_releaseDate
        = wrapping(makePlainLabel(QString(), Palette::font(DetailTextSize), Palette::secondaryLabel(), block));
    m_releaseDate->setObjectName(QStringLiteral("releaseDateLabel"));
    texts->addWidget(m_releaseDate);
    m_fileSize = wrapping(makePlainLabel(QString(), Palette::font(DetailTextSize), Palette::secondaryLabel(), block));
    m_fileSize->setObjectName(QStringLiteral("fileSizeLabel"));
    texts->addWidget(m_fileSize);
    row->addLayout(texts, 1);
    m_downloadButton = new BorderedButton(L(QStringLiteral("download_update")), BorderedButton::Prominence::prominent,
                                          BorderedButton::ControlSize::small, block);
    m_downloadButton->setObjectName(QStringLiteral("downloadUpdateButton"));
    // Download only emits a signal; the page decides how to open the download.
    connect(m_downloadButton, &QAbstractButton::clicked, this, &AboutUpdateCard::downloadRequested);
    row->addWidget(m_downloadButton, 0, Qt::AlignVCenter);
    return block;
}

QWidget* AboutUpdateCard::buildNotesColumn()
{
    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("releaseNotesColumn"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing);
    auto* heading = new QHBoxLayout;
    heading->addWidget(new SymbolView(QStringLiteral("doc.text.fill"), SymbolSize, Palette::purple(), column));
    heading->addWidget(makePlainLabel(L(QStringLiteral("release_notes_title")),
                                      Palette::font(SymbolSize, QFont::Medium), Palette::primaryLabel(), column),
                       1);
    layout->addLayout(heading);

    auto* box = new RoundedBox({BoxCornerRadius, Palette::withOpacity(Palette::secondaryLabel(), 0.05),
                                Palette::withOpacity(Palette::secondaryLabel(), 0.2), 1},
                               column);
    // The fixed height keeps the card the same size whatever the notes' length: long notes scroll
    // inside the box.
    box->setFixedHeight(NotesHeight);
    auto* boxLayout = new QVBoxLayout(box);
    // The one-pixel margins keep the scroll area off the box's 1-pixel outline.
    boxLayout->setContentsMargins(1, 1, 1, 1);
    m_notesArea = makeClearScrollArea(QStringLiteral("releaseNotesArea"), box);
    // No parent here; it is passed to setClearContent with the notes area further down.
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* notes = new QVBoxLayout(content);
    notes->setContentsMargins(NotesPaddingX, NotesPaddingY, NotesPaddingX, NotesPaddingY);
    notes->setSpacing(NotesSpacing);
    m_notesTitle
        = makePlainLabel(QString(), Palette::font(NotesTitleSize, QFont::DemiBold), Palette::primaryLabel(), content);
    m_notesTitle->setObjectName(QStringLiteral("releaseNotesTitle"));
    m_notesTitle->setAlignment(Qt::AlignHCenter);
    m_notesTitle->setContentsMargins(0, 0, 0, 4);
    notes->addWidget(m_notesTitle);
    m_notes = wrapping(makePlainLabel(QString(), Palette::font(NotesTextSize), Palette::primaryLabel(), content));
    m_notes->setObjectName(QStringLiteral("releaseNotesText"));
    notes->addWidget(m_notes);
    QFont italic = Palette::font(NotesTextSize);
    italic.setItalic(true);
    // Shown instead of the title and notes while the manager has no update info.
    m_placeholder = makePlainLabel(L(QStringLiteral("no_update_info")), italic, Palette::secondaryLabel(), content);
    m_placeholder->setObjectName(QStringLiteral("releaseNotesPlaceholder"));
    m_placeholder->setAlignment(Qt::AlignHCenter);
    notes->addWidget(m_placeholder);
    // The stretch keeps short notes at the top of the box.
    notes->addStretch(1);
    setClearContent(m_notesArea, content);
    nameScrollBars(m_notesArea, L(QStringLiteral("release_notes_title")));
    // Resizes of the viewport then reach eventFilter, which realigns the notes for the new width.
    m_notesArea->viewport()->installEventFilter(this);
    boxLayout->addWidget(m_notesArea);
    layout->addWidget(box);
    return column;
}

void AboutUpdateCard::setStacked(bool stacked)
{
    // Repeated calls with the same value change nothing and trigger no relayout.
    if (stacked == m_stacked)
        return;
    m_stacked = stacked;
    m_columns->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Recomputes the layout at once in the new direction instead of waiting for the next layout
    // pass.
    m_columns->activate();
}

void AboutUpdateCard::updateChecking()
{
    const bool checking = m_updates.isCheckingUpdate();
    // The button stays where the keyboard is while it checks (a press then does
    // nothing); it says it is busy.
    m_checkButton->setBusy(checking);
    // While checking, the arrow symbol is removed and the text changes; both come back when the
    // check ends.
    m_checkButton->setSymbol(checking ? QString() : QStringLiteral("arrow.clockwise"));
    m_checkButton->setText(checking ? L(QStringLiteral("checking_update")) : L(QStringLiteral("check_update")));
    // The text and symbol change the button's size hint, so the layout must ask for it again.
    m_checkButton->updateGeometry();
}

void AboutUpdateCard::announceCheckResult(bool success)
{
    // A check the person asked for here is answered; the quiet checks in the background are not.
    if (!m_checkAsked)
        return;
    // Cleared first, so that one press is answered once, whatever the outcome.
    m_checkAsked = false;
    QString result;
    if (!success) {
        const std::optional<UpdateManager::CheckFailure>& failure = m_updates.lastFailure();
        // A failure with a recorded error uses that error's own text key. A failure without an
        // error, or with no recorded failure at all, uses the generic message.
        result = failure && failure->error ? L(updateErrorTextKey(*failure->error))
                                           : L(QStringLiteral("update_check_failed"));
    } else if (m_updates.hasNewVersion()) {
        result = labelledValue(L(QStringLiteral("new_version_found")), m_updates.latestVersion());
    } else {
        result = L(QStringLiteral("update_latest_installed"));
    }
    // Announced from the check button, which the person just pressed.
    Announcement::announce(m_checkButton, result);
}

void AboutUpdateCard::updateLastCheck()
{
    // The date text comes ready-made from the manager; only the labelled prefix is added here.
    m_lastCheck->setText(labelledValue(L(QStringLiteral("last_check")), m_updates.lastCheckDateText()));
}

void AboutUpdateCard::updateNewVersion()
{
    // The latest-version text is set even while the block is hidden, so it is already current when
    // the block appears.
    m_newVersionBlock->setVisible(m_updates.hasNewVersion());
    m_latestVersion->setText(labelledValue(L(QStringLiteral("new_version_found")), m_updates.latestVersion()));
    const std::optional<UpdateInfo>& info = m_updates.updateInfo();
    // Without info both lines are hidden, and their texts keep the values from the last info.
    m_releaseDate->setVisible(info.has_value());
    m_fileSize->setVisible(info.has_value());
    if (info) {
        // In the language's form when the service's text is a date and a size.
        const std::optional<QDate> day = info->releaseDay();
        const std::optional<qint64> bytes = info->fileSizeBytes();
        // A date that parses is shown in the current language's form; otherwise the service's text
        // is shown as sent. Either way its spaces are made unbreakable.
        m_releaseDate->setText(labelledValue(L(QStringLiteral("release_date")),
                                             day ? unbroken(localizedDate(*day)) : unbroken(info->releaseDate)));
        // The same choice for the size: parsed bytes are formatted for the language, otherwise the
        // raw text from the service is used.
        m_fileSize->setText(labelledValue(L(QStringLiteral("file_size")),
                                          unbroken(bytes ? localizedDataSize(*bytes) : info->fileSize)));
    }
}

void AboutUpdateCard::updateNotes()
{
    const std::optional<UpdateInfo>& info = m_updates.updateInfo();
    // The title and notes are visible exactly when info exists, and the placeholder exactly when
    // it does not.
    m_notesTitle->setVisible(info.has_value());
    m_notes->setVisible(info.has_value());
    m_placeholder->setVisible(!info.has_value());
    m_notesTitle->setText(
        info ? L(QStringLiteral("version_number")).replace(QStringLiteral("{version}"), isolatedValue(info->version))
             : QString());
    m_notes->setText(info ? info->releaseNotes : QString());
    // New text can change how wide the notes are, so their alignment is worked out again.
    alignNotes();
}

void AboutUpdateCard::alignNotes()
{
    // The text block is centred in the box: a short one-line note sits in the
    // middle; notes of several lines run from the leading edge.
    const int room = m_notesArea->viewport()->width() - 2 * NotesPaddingX;
    const QFontMetrics metrics(m_notes->font());
    int widest = 0;
    // Each line is measured separately, so the widest line decides.
    for (const QString& line : m_notes->text().split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const bool oneShortLine = widest <= room && !m_notes->text().contains(QLatin1Char('\n'));
    m_notes->setAlignment((oneShortLine ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
}

bool AboutUpdateCard::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the notes viewport realign. Every event is still passed on to the base
    // filter, so none is consumed here.
    if (m_notesArea && watched == m_notesArea->viewport() && event->type() == QEvent::Resize)
        alignNotes();
    return QWidget::eventFilter(watched, event);
}

} // namespace muralis
