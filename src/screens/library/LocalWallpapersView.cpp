#include "screens/library/LocalWallpapersView.h"

#include "app/AppServices.h"
#include "app/components/BorderedButton.h"
#include "app/PageContext.h"
#include "app/components/DragAndDropUploadView.h"
#include "app/components/FilterChip.h"
#include "app/components/Labels.h"
#include "app/components/LoadingView.h"
#include "app/components/Palette.h"
#include "app/components/ScrollViewStyling.h"
#include "app/components/SymbolView.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/NotificationNames.h"
#include "core/SettingsManager.h"
#include "platform/FilePanels.h"
#include "screens/library/CustomLocalDeleteConfirmationView.h"
#include "screens/library/LibraryActions.h"
#include "screens/library/LocalWallpaperFilter.h"
#include "screens/library/LocalWallpaperItemView.h"
#include "screens/library/LocalWallpaperKinds.h"
#include "screens/library/LocalWallpaperPreviewView.h"
#include "screens/library/LocalWallpapersModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace muralis {

namespace {
constexpr qreal kEmptySymbolSize = 48;
constexpr qreal kEmptyTitleSize = 15;
constexpr qreal kEmptyCaptionSize = 11;
constexpr int kEmptySpacing = 16;
constexpr int kEmptyCaptionPadding = 40;
constexpr int kEmptyButtonTop = 8;

bool sameFile(const LocalWallpaperItem& a, const LocalWallpaperItem& b)
{
    // A card shows the file, not its place in the listing: ids may change.
    return a.imagePath == b.imagePath && a.name == b.name && a.isVideo == b.isVideo && a.width == b.width
           && a.height == b.height;
}
} // namespace

LocalWallpapersView::LocalWallpapersView(PageContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_services(context.services())
    , m_deletion(m_services, this)
{
    setObjectName(QStringLiteral("localWallpapersView"));
    setAttribute(Qt::WA_TranslucentBackground);
    SettingsManager* settings = &m_services.settings();
    m_model = new LocalWallpapersModel(m_services.scheduler(), m_services.mediaProbe(),
                                       [settings] { return settings->localWallpaperFolder(); }, this);
    buildLayout();
    connect(m_model, &LocalWallpapersModel::localWallpapersChanged, this, [this] {
        updateCards();
        updateContent();
    });
    connect(m_model, &LocalWallpapersModel::filterTypeChanged, this, [this] {
        updateChips();
        updateCards();
    });
    connect(m_model, &LocalWallpapersModel::isLoadingChanged, this, &LocalWallpapersView::updateContent);
    connect(m_model, &LocalWallpapersModel::importFinished, this, [this](const LocalWallpaperImport::Report& report) {
        if (!report.failed.isEmpty())
            m_services.notices().showError(text("file_error") + QStringLiteral(": ")
                                           + report.failed.join(QStringLiteral("; ")));
        // A file copied over one of the same name and size keeps its record, and
        // so its card: that card reads the new file.
        for (const QString& path : report.copied)
            if (LocalWallpaperItemView* card = m_cards->card(path))
                card->reload();
    });
    updateContent();
}

LocalWallpapersView::~LocalWallpapersView()
{
    handleDisappear();
    if (m_iCloudAlert)
        delete m_iCloudAlert;
}

QString LocalWallpapersView::text(const char* key) const
{
    return m_services.localization().localizedString(QString::fromLatin1(key));
}

void LocalWallpapersView::buildLayout()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("localContent"));
    content->setAttribute(Qt::WA_TranslucentBackground);
    m_contentStack = new QStackedLayout(content);
    m_loadingView = new LoadingView(content);
    m_emptyState = buildEmptyState();
    m_emptyState->setParent(content);
    m_cards = std::make_unique<CardGrid>(
        QStringLiteral("localScroll"), content,
        CardGrid::Hooks{
            [](const LocalWallpaperItem& item) { return item.imagePath; },
            [this](const LocalWallpaperItem& item) {
                const QString path = item.imagePath;
                return new LocalWallpaperItemView(
                    m_services, item, [this, path] { openPreview(path); }, [this, path] { askToDelete(path); },
                    [this, path] {
                        if (const std::optional<LocalWallpaperItem> record = m_model->wallpaper(path))
                            setAsWallpaper(*record);
                    },
                    [this](const QString& message) { showICloudAlert(message); });
            },
            [](LocalWallpaperItemView* card, const LocalWallpaperItem& item) {
                if (!sameFile(card->wallpaper(), item))
                    return false;
                card->setWallpaper(item);   // the same file, perhaps at another position
                return true;
            },
            [this] { return this->content() == Content::grid; }});
    m_contentStack->addWidget(m_loadingView);
    m_contentStack->addWidget(m_emptyState);
    m_contentStack->addWidget(m_cards->scrollArea());
    column->addWidget(content, 1);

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
        LocalWallpaperKinds::allExtensions(), m_services.filePanels(), zone);
    zoneLayout->addWidget(m_dropZone);
    column->addWidget(zone);
}

QWidget* LocalWallpapersView::buildHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("localHeader"));
    header->setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(HeaderPaddingX, HeaderPaddingTop, HeaderPaddingX, HeaderPaddingY);
    row->addStretch(1);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(ChipSpacing - 2 * FilterChip::OuterX);
    for (LocalWallpaperFilter filter : LocalWallpaperFilters::allCases()) {
        auto* chip = new FilterChip(m_services.localization().localizedString(LocalWallpaperFilters::titleKey(filter)),
                                    filter == m_model->filterType(), ChipType::local,
                                    [this, filter] { m_model->setFilterType(filter); }, header);
        chip->setObjectName(QStringLiteral("chip_") + LocalWallpaperFilters::titleKey(filter));
        m_chips.append(chip);
        chips->addWidget(chip);
    }
    row->addLayout(chips);
    row->addSpacing(12);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(ButtonSpacing);
    m_chooseFolderButton = new BorderedButton(text("select_directory"), BorderedButton::Prominence::prominent,
                                              BorderedButton::ControlSize::regular, header);
    m_chooseFolderButton->setSymbol(QStringLiteral("folder.badge.plus"));
    m_chooseFolderButton->setObjectName(QStringLiteral("chooseFolderButton"));
    connect(m_chooseFolderButton, &QAbstractButton::clicked, this, [this] { chooseFolder(); });
    m_uploadButton = new BorderedButton(text("upload_file"), BorderedButton::Prominence::standard,
                                        BorderedButton::ControlSize::regular, header);
    m_uploadButton->setSymbol(QStringLiteral("plus.circle"));
    m_uploadButton->setObjectName(QStringLiteral("uploadButton"));
    connect(m_uploadButton, &QAbstractButton::clicked, this, [this] { openUploadPanel(); });
    buttons->addWidget(m_chooseFolderButton);
    buttons->addWidget(m_uploadButton);
    row->addLayout(buttons);
    return header;
}

QWidget* LocalWallpapersView::buildEmptyState()
{
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("localEmptyState"));
    empty->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(empty);
    column->setSpacing(kEmptySpacing);
    column->addStretch(1);
    column->addWidget(new SymbolView(QStringLiteral("folder"), kEmptySymbolSize, Palette::secondaryLabel(), empty), 0,
                      Qt::AlignHCenter);
    auto* title = makePlainLabel(text("no_local_wallpapers"), Palette::font(kEmptyTitleSize, QFont::DemiBold),
                                 Palette::primaryLabel(), empty);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* caption = makePlainLabel(text("select_wallpaper_directory"), Palette::font(kEmptyCaptionSize),
                                   Palette::secondaryLabel(), empty);
    caption->setAlignment(Qt::AlignCenter);
    caption->setWordWrap(true);
    caption->setContentsMargins(kEmptyCaptionPadding, 0, kEmptyCaptionPadding, 0);
    column->addWidget(caption);
    column->addSpacing(kEmptyButtonTop);
    m_emptyStateButton = new BorderedButton(text("select_wallpaper_directory_button"),
                                            BorderedButton::Prominence::standard, BorderedButton::ControlSize::regular,
                                            empty);
    m_emptyStateButton->setSymbol(QStringLiteral("folder.badge.plus"));
    connect(m_emptyStateButton, &QAbstractButton::clicked, this, [this] { chooseFolder(); });
    m_emptyStateButton->setObjectName(QStringLiteral("emptyStateButton"));
    column->addWidget(m_emptyStateButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return empty;
}

LocalWallpapersView::Content LocalWallpapersView::content() const
{
    if (m_model->isLoading())
        return Content::loading;
    if (m_model->localWallpapers().isEmpty())
        return Content::empty;
    return Content::grid;
}

void LocalWallpapersView::updateContent()
{
    switch (content()) {
    case Content::loading:
        m_contentStack->setCurrentWidget(m_loadingView);
        break;
    case Content::empty:
        m_contentStack->setCurrentWidget(m_emptyState);
        break;
    case Content::grid:
        m_contentStack->setCurrentWidget(m_cards->scrollArea());
        m_cards->reveal();
        break;
    }
}

void LocalWallpapersView::updateChips()
{
    const QList<LocalWallpaperFilter> filters = LocalWallpaperFilters::allCases();
    for (int i = 0; i < m_chips.size() && i < filters.size(); ++i)
        m_chips.at(i)->setSelected(filters.at(i) == m_model->filterType());
}

void LocalWallpapersView::updateCards()
{
    // Every file of the folder has its card; the filter picks those on show.
    m_cards->update(m_model->localWallpapers(), m_model->filteredWallpapers());
}

bool LocalWallpapersView::isShowingICloudAlert() const
{
    return !m_iCloudAlert.isNull();
}

CustomLocalDeleteConfirmationView* LocalWallpapersView::deleteConfirmation() const
{
    return m_deletion.dialog();
}

LocalWallpaperPreviewView* LocalWallpapersView::previewSheet() const
{
    return m_preview.data();
}

QMessageBox* LocalWallpapersView::iCloudAlert() const
{
    return m_iCloudAlert.data();
}

LocalWallpaperItemView* LocalWallpapersView::card(const QString& path) const
{
    return m_cards->card(path);
}

QList<LocalWallpaperItemView*> LocalWallpapersView::shownCards() const
{
    return m_cards->shownCards();
}

void LocalWallpapersView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        handleAppear();
}

void LocalWallpapersView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        handleDisappear();
}

void LocalWallpapersView::handleAppear()
{
    m_model->loadLocalWallpapers();
    handleDisappear();   // never two pairs of observers
    NotificationCenter& center = m_services.center();
    m_tokens.append(center.addObserver(NotificationNames::localWallpaperDeleted, this,
                                       [this](const Notification& n) { handleWallpaperDeleted(n); }));
    m_tokens.append(center.addObserver(NotificationNames::localWallpaperPathChanged, this,
                                       [this](const Notification&) { handlePathChanged(); }));
    m_services.scheduler().runLater(ScrollStylingDelay, this, [] { styleKeyWindowScrollViews(); });
}

void LocalWallpapersView::handleDisappear()
{
    for (NotificationCenter::Token token : std::as_const(m_tokens))
        m_services.center().removeObserver(token);
    m_tokens.clear();
}

void LocalWallpapersView::handleWallpaperDeleted(const Notification& notification)
{
    if (!notification.object.canConvert<LocalWallpaperItem>())
        return;
    // By its path: a scan since the dialog opened may have renumbered the records.
    m_model->removeWallpaper(notification.object.value<LocalWallpaperItem>().imagePath);
}

void LocalWallpapersView::handlePathChanged()
{
    m_model->loadLocalWallpapers();
}

void LocalWallpapersView::chooseFolder()
{
    m_services.settings().chooseLocalWallpaperPath();
    m_model->loadLocalWallpapers();
}

void LocalWallpapersView::openUploadPanel()
{
    QPointer<LocalWallpapersView> self(this);
    m_services.filePanels().chooseFiles(LocalWallpaperKinds::nameFilters(), [self](const QStringList& paths) {
        if (!self)
            return;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        self->uploadFiles(urls);
    });
}

void LocalWallpapersView::uploadFiles(const QList<QUrl>& urls)
{
    if (!urls.isEmpty())
        m_model->uploadFiles(urls);
}

void LocalWallpapersView::setAsWallpaper(const LocalWallpaperItem& item)
{
    const QString path = item.imagePath;
    if (m_settingWallpapers.contains(path))
        return;   // one request per file at a time
    m_settingWallpapers.insert(path);
    LibraryActions::setAsWallpaper(m_services, path, this, [this, path](bool) { m_settingWallpapers.remove(path); });
}

void LocalWallpapersView::openPreview(const QString& path)
{
    const std::optional<LocalWallpaperItem> record = m_model->wallpaper(path);
    if (!record || m_preview)
        return;
    m_selectedWallpaper = path;
    auto* sheet = new LocalWallpaperPreviewView(m_services, *record);
    m_preview = sheet;
    connect(sheet, &QObject::destroyed, this, [this] { m_selectedWallpaper.reset(); });
    m_context.presentSheet(sheet);
}

void LocalWallpapersView::askToDelete(const QString& path)
{
    m_deletion.ask(m_model->wallpaper(path));
}

void LocalWallpapersView::showICloudAlert(const QString& message)
{
    m_iCloudAlertMessage = message;
    if (m_iCloudAlert) {
        m_iCloudAlert->setText(message);
        return;
    }
    auto* alert = new QMessageBox(QMessageBox::Information, L(QStringLiteral("icloud_status")), message,
                                  QMessageBox::NoButton, this);
    alert->setTextFormat(Qt::PlainText);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    QPushButton* ok = alert->addButton(L(QStringLiteral("ok")), QMessageBox::RejectRole);
    alert->setDefaultButton(ok);
    alert->setEscapeButton(ok);
    m_iCloudAlert = alert;
    alert->open();
}

} // namespace muralis
