/*
 * Builds the local wallpapers page and wires it to a LocalWallpapersModel. Model signals rebuild
 * the card grid, switch between loading, empty and grid, and report finished imports. Header
 * chips, buttons, cards and the drop zone call back into the model or into the shared library
 * actions. The filter is read from the shared page state when the page is built and written back
 * whenever the model's filter changes, so a page built anew shows it again. Cards, the preview and
 * deletion carry only a file path and look the record up in the model each time they act, since
 * the listing may have changed meanwhile.
 */
#include "screens/library/LocalWallpapersView.h"

#include "kit/ScrollViewStyling.h"
#include "screens/library/VideoFrameQueue.h"

#include "app/PageContext.h"
#include "app/PageServices.h"
#include "catalog/LocalWallpaperFilter.h"
#include "catalog/LocalWallpaperKinds.h"
#include "catalog/LocalWallpapersModel.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "kit/Announcement.h"
#include "kit/BorderedButton.h"
#include "platform/FilePanels.h"
#include "screens/library/CustomLocalDeleteConfirmationView.h"
#include "screens/library/DragAndDropUploadView.h"
#include "screens/library/LibraryActions.h"
#include "screens/library/LibraryGridView.h"
#include "screens/library/LocalWallpaperItemView.h"
#include "screens/library/LocalWallpaperPreviewView.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace muralis {

namespace {
// These are the fields a card displays. When any of them differs, refresh below declines to reuse
// the existing card for the new record.
bool sameFile(const LocalWallpaperItem& a, const LocalWallpaperItem& b)
{
    // A card shows the file, not its place in the listing: ids may change.
    return a.imagePath == b.imagePath && a.name == b.name && a.isVideo == b.isVideo && a.width == b.width
        && a.height == b.height;
}
} // namespace

// Starts from a fresh state, whose filter is `all`.
LocalWallpapersView::LocalWallpapersView(PageContext& context, QWidget* parent)
    : LocalWallpapersView(context, std::make_shared<LocalWallpapersPageState>(), parent)
{}

// The base class is built before the members, so `state` is still whole when LibraryPage receives
// it; only afterwards is it moved into m_state.
LocalWallpapersView::LocalWallpapersView(PageContext& context, std::shared_ptr<LocalWallpapersPageState> state,
                                         QWidget* parent)
    : LibraryPage(context, state, parent)
    , m_state(std::move(state))
    , m_deletion(LibraryServices::from(m_services), this)
{
    setObjectName(QStringLiteral("localWallpapersView"));
    // The lambda captures the settings rather than a path, so each load reads the folder chosen at
    // that moment.
    SettingsManager* settings = &m_services.settings();
    m_model = new LocalWallpapersModel(
        m_services.scheduler(), m_services.mediaProbe(), [settings] { return settings->localWallpaperFolder(); }, this);
    // The filter must be on the model before buildLayout, which reads it to pick the initially
    // selected chip.
    m_model->setFilterType(m_state->filter);
    m_frameQueue = new VideoFrameQueue(m_services.scheduler(), this);
    // Needs m_model and m_frameQueue in place: the header reads the filter, and every card gets
    // the frame queue. The connections below come after it because their handlers use m_cards.
    buildLayout();
    connect(m_model, &LocalWallpapersModel::localWallpapersChanged, this, [this] {
        updateCards();
        updateContent();
        // The predicate tells the deletion flow whether a path is still listed. When the flow
        // reports a confirmed deletion as done, a screen reader hears so.
        if (m_deletion.confirmedDeletionDone(
                [this](const LocalWallpaperItem& item) { return m_model->wallpaper(item.imagePath).has_value(); }))
            Announcement::announce(this, L(QStringLiteral("wallpaper_deleted")));
    });
    connect(m_model, &LocalWallpapersModel::filterTypeChanged, this, [this] {
        m_state->filter = m_model->filterType();
        // A chip's index is the filter's position in allCases, the same order buildHeader used to
        // make the chips.
        selectChip(int(LocalWallpaperFilters::allCases().indexOf(m_model->filterType())));
        // Only the cards change here. content() depends on the unfiltered list, which a filter
        // switch leaves as it was.
        updateCards();
    });
    connect(m_model, &LocalWallpapersModel::isLoadingChanged, this, &LocalWallpapersView::updateContent);
    connect(m_model, &LocalWallpapersModel::importFinished, this, [this](const LocalWallpaperImport::Report& report) {
        // Every failed path goes into one error notice, joined by "; ".
        if (!report.failed.isEmpty())
            m_services.notices().showError(
                labelledValue(L(QStringLiteral("file_error")), report.failed.join(QStringLiteral("; "))));
        // A file that did not keep its own name, or that the folder already held, is told.
        QStringList told;
        // Each message is the localised text for `key` with the file's bare name put in place of
        // {name}.
        const auto tell = [&told](const QString& key, const QString& path) {
            told << L(key).replace(QStringLiteral("{name}"), isolatedValue(QFileInfo(path).fileName()));
        };
        // A renamed path is told by its new file name, so the user learns what the copy is called.
        for (const QString& path : report.renamed)
            tell(QStringLiteral("import_added_as"), path);
        // What came in under its own name the grid shows; a screen reader hears it.
        QStringList added;
        // Renamed files are left out here, so each import is reported once: renamed files in the
        // notice, the rest announced.
        for (const QString& path : report.copied)
            if (!report.renamed.contains(path))
                added << L(QStringLiteral("import_added"))
                             .replace(QStringLiteral("{name}"), isolatedValue(QFileInfo(path).fileName()));
        if (!added.isEmpty())
            Announcement::announce(this, added.join(QStringLiteral("; ")));
        // Files the folder already held come after the renamed ones in the same success notice.
        for (const QString& path : report.unchanged)
            tell(QStringLiteral("import_already_in_folder"), path);
        if (!told.isEmpty())
            m_services.notices().showSuccess(told.join(QStringLiteral("; ")));
    });
    // Sets the initial content state before any load has finished.
    updateContent();
}

LocalWallpapersView::~LocalWallpapersView()
{
    // Drops the folder-chosen connection if it is still held.
    handleDisappear();
}

void LocalWallpapersView::buildLayout()
{
    // Lays out the page frame with its loading and empty states. The choose-folder button is added
    // to the empty state below.
    buildSkeleton(this,
                  {.name = QStringLiteral("local"),
                   .headerPaddingBottom = HeaderPaddingY,
                   .loads = true,
                   .emptyState = {.symbol = QStringLiteral("folder"),
                                  .titleKey = QStringLiteral("no_local_wallpapers"),
                                  .captionKey = QStringLiteral("select_wallpaper_directory"),
                                  .titleWeight = QFont::DemiBold,
                                  .captionPaddingX = EmptyCaptionPaddingX}});
    buildHeader();
    m_emptyStateButton = new BorderedButton(L(QStringLiteral("select_wallpaper_directory_button")),
                                            BorderedButton::Prominence::standard, BorderedButton::ControlSize::regular);
    m_emptyStateButton->setSymbol(QStringLiteral("folder.badge.plus"));
    m_emptyStateButton->setObjectName(QStringLiteral("emptyStateButton"));
    connect(m_emptyStateButton, &QAbstractButton::clicked, this, [this] { chooseFolder(); });
    addToEmptyState(m_emptyStateButton, EmptyButtonSpacing);

    // The grid keys cards by path. Each card's callbacks capture only that path, so an action
    // finds the record the model holds at that moment.
    m_cards = placeCardGrid<CardGrid>(
        QStringLiteral("localScroll"),
        {.key = [](const LocalWallpaperItem& item) { return item.imagePath; },
         .make =
             [this](const LocalWallpaperItem& item) {
                 const QString path = item.imagePath;
                 auto* card = new LocalWallpaperItemView(
                     cardServices(), item, [this, path] { openPreview(path); }, [this, path] { askToDelete(path); },
                     [this, path] {
                         // If the file has left the listing since the card was made, the set
                         // request is skipped.
                         if (const std::optional<LocalWallpaperItem> record = m_model->wallpaper(path))
                             setAsWallpaper(*record);
                     });
                 // All cards share one queue, so their video pictures are read a few at a time
                 // rather than all at once.
                 card->setFrameQueue(m_frameQueue);
                 return card;
             },
         .refresh =
             [](LocalWallpaperItemView* card, const LocalWallpaperItem& item) {
                 // Returning false declines to reuse this card for `item`.
                 if (!sameFile(card->wallpaper(), item))
                     return false;
                 card->setWallpaper(item); // the same file, perhaps at another position
                 return true;
             }});
    m_cards->gridView()->setAccessibleName(L(QStringLiteral("local_wallpapers")));
    // The scroll bars take the grid's accessible name.
    nameScrollBars(m_cards->scrollArea(), m_cards->gridView()->accessibleName());

    auto* zone = new QWidget(this);
    zone->setAttribute(Qt::WA_TranslucentBackground);
    auto* zoneLayout = new QVBoxLayout(zone);
    zoneLayout->setContentsMargins(DropZonePaddingX, 0, DropZonePaddingX, DropZonePaddingBottom);
    // The zone's file panel does not block a page switch: it may answer after this page is gone.
    QPointer<LocalWallpapersView> self(this);
    m_dropZone = new DragAndDropUploadView(
        [self](const QList<QUrl>& urls) {
            if (self)
                self->uploadFiles(urls);
        },
        LocalWallpaperKinds::localPage().allExtensions(), m_services.filePanels(), zone);
    zoneLayout->addWidget(m_dropZone);
    column()->addWidget(zone);
}

void LocalWallpapersView::buildHeader()
{
    QStringList keys;
    // Chip titles follow allCases, so the index a chip reports maps back to its filter through
    // at(index).
    for (LocalWallpaperFilter filter : LocalWallpaperFilters::allCases())
        keys << LocalWallpaperFilters::titleKey(filter);
    addFilterChips(keys, ChipType::local, int(LocalWallpaperFilters::allCases().indexOf(m_model->filterType())),
                   [this](int index) { m_model->setFilterType(LocalWallpaperFilters::allCases().at(index)); });
    headerRow()->addSpacing(ChipsToButtons);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(ButtonSpacing);
    m_chooseFolderButton
        = new BorderedButton(L(QStringLiteral("select_directory")), BorderedButton::Prominence::prominent,
                             BorderedButton::ControlSize::regular, header());
    m_chooseFolderButton->setSymbol(QStringLiteral("folder.badge.plus"));
    m_chooseFolderButton->setObjectName(QStringLiteral("chooseFolderButton"));
    connect(m_chooseFolderButton, &QAbstractButton::clicked, this, [this] { chooseFolder(); });
    m_uploadButton = new BorderedButton(L(QStringLiteral("upload_file")), BorderedButton::Prominence::standard,
                                        BorderedButton::ControlSize::regular, header());
    m_uploadButton->setSymbol(QStringLiteral("plus.circle"));
    m_uploadButton->setObjectName(QStringLiteral("uploadButton"));
    connect(m_uploadButton, &QAbstractButton::clicked, this, [this] { openUploadPanel(); });
    buttons->addWidget(m_chooseFolderButton);
    buttons->addWidget(m_uploadButton);
    headerRow()->addLayout(buttons);
}

// Loading wins over the list, so a reload keeps the loading state even if earlier records are
// still held. Empty is judged on all files, not the filtered ones: a filter that matches nothing
// still shows the grid.
LocalWallpapersView::Content LocalWallpapersView::content() const
{
    if (m_model->isLoading())
        return Content::loading;
    if (m_model->localWallpapers().isEmpty())
        return Content::empty;
    return Content::grid;
}

void LocalWallpapersView::updateCards()
{
    // Every file of the folder has its card; the filter picks those on show.
    m_cards->update(m_model->localWallpapers(), m_model->filteredWallpapers());
}

void LocalWallpapersView::showEvent(QShowEvent* event)
{
    LibraryPage::showEvent(event);
    // Spontaneous show events, which the window system sends, are skipped. Only the page's own
    // show and hide reload the list and rebuild the connection.
    if (!event->spontaneous())
        handleAppear();
}

void LocalWallpapersView::hideEvent(QHideEvent* event)
{
    LibraryPage::hideEvent(event);
    if (!event->spontaneous())
        handleDisappear();
}

void LocalWallpapersView::handleAppear()
{
    // Every appearance reloads, which picks up files added to the folder while the page was
    // hidden.
    m_model->loadLocalWallpapers();
    handleDisappear(); // never two connections
    m_folderChosen = connect(&m_services.settings(), &SettingsManager::localWallpaperFolderChosen, this,
                             &LocalWallpapersView::handlePathChanged);
}

void LocalWallpapersView::handleDisappear()
{
    disconnect(m_folderChosen);
}

void LocalWallpapersView::handlePathChanged()
{
    m_model->loadLocalWallpapers();
}

void LocalWallpapersView::chooseFolder()
{
    // The list is loaded again as soon as the call returns.
    m_services.settings().chooseLocalWallpaperPath();
    m_model->loadLocalWallpapers();
}

void LocalWallpapersView::openUploadPanel()
{
    // The panel answers later, and the page may be gone by then; `self` becomes null in that case.
    QPointer<LocalWallpapersView> self(this);
    m_services.filePanels().chooseFiles(L(QStringLiteral("pictures_and_videos")),
                                        LocalWallpaperKinds::localPage().nameFilters(),
                                        [self](const QStringList& paths) {
                                            if (!self)
                                                return;
                                            // Chosen paths become file URLs, so the panel and the
                                            // drop zone both go through uploadFiles.
                                            QList<QUrl> urls;
                                            for (const QString& path : paths)
                                                urls.append(QUrl::fromLocalFile(path));
                                            self->uploadFiles(urls);
                                        });
}

void LocalWallpapersView::uploadFiles(const QList<QUrl>& urls)
{
    // An empty list, such as a cancelled panel, never reaches the model.
    if (!urls.isEmpty())
        m_model->uploadFiles(urls);
}

void LocalWallpapersView::setAsWallpaper(const LocalWallpaperItem& item)
{
    const QString path = item.imagePath;
    if (m_settingWallpapers.contains(path))
        return; // one request per file at a time
    m_settingWallpapers.insert(path);
    // The path is freed whatever the result, so a failed request can be tried again.
    LibraryActions::setAsWallpaper(cardServices(), path, this,
                                   [this, path](bool) { m_settingWallpapers.remove(path); });
}

void LocalWallpapersView::openPreview(const QString& path)
{
    const std::optional<LocalWallpaperItem> record = m_model->wallpaper(path);
    // Only one sheet at a time. m_preview becomes null once the sheet is destroyed, which lets a
    // new one open.
    if (!record || m_preview)
        return;
    m_selectedWallpaper = path;
    auto* sheet = new LocalWallpaperPreviewView(LibraryServices::from(m_services), *record);
    m_preview = sheet;
    // Closing the sheet clears the selection. m_preview clears itself through QPointer.
    connect(sheet, &QObject::destroyed, this, [this] { m_selectedWallpaper.reset(); });
    m_context.presentSheet(sheet);
}

void LocalWallpapersView::askToDelete(const QString& path)
{
    // The record may be gone; the empty optional is passed on unchanged.
    m_deletion.ask(m_model->wallpaper(path));
}

CustomLocalDeleteConfirmationView* LocalWallpapersView::deleteConfirmation() const
{
    return m_deletion.dialog();
}

LocalWallpaperPreviewView* LocalWallpapersView::previewSheet() const
{
    return m_preview.data();
}

QList<LocalWallpaperItemView*> LocalWallpapersView::shownCards() const
{
    return m_cards->shownCards();
}

} // namespace muralis
