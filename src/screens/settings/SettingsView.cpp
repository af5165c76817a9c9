/*
 * Builds the settings page: a scroll area over a SettingsColumn holding the search field, a hidden
 * no-match label and one SettingsSection per group, with rows made from SettingsServices. Each
 * change of the search text runs applySearch, which filters every section and shows and announces
 * the no-match text when no card is left. The cache card's subtitle shows a size measured
 * asynchronously on show, on cache changes and finished downloads while visible, and after
 * clearing; a counter drops overtaken results. revealRow clears the search and scrolls to a named
 * row in a later turn.
 */
#include "screens/settings/SettingsView.h"

#include "app/MenuItem.h"
#include "app/PageContext.h"
#include "catalog/CacheFolder.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "catalog/PexelsAPIService.h"
#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "kit/Announcement.h"
#include "kit/Labels.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/ScrollViewStyling.h"
#include "platform/Scheduler.h"
#include "screens/settings/CacheInfoSetting.h"
#include "screens/settings/DynamicWallpaperVolumeSetting.h"
#include "screens/settings/FolderPathSetting.h"
#include "screens/settings/HideDesktopIconsSetting.h"
#include "screens/settings/OptionPickerRow.h"
#include "screens/settings/PexelsApiKeySetting.h"
#include "screens/settings/SettingsItemRow.h"
#include "screens/settings/SettingsPickerRows.h"
#include "screens/settings/SettingsSearchField.h"
#include "screens/settings/SettingsSection.h"
#include "screens/settings/SettingsSwitchRows.h"
#include "screens/settings/UpdateCheckSetting.h"
#include "screens/settings/WallpaperSourceSetting.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace muralis {

namespace {

// card() finds the cache card by this object name of its content.
const QString kCacheRowName = QStringLiteral("CacheInfoSetting");

// The scrolling column. It paints the backgrounds of the search field and of the
// cards under them, since their shadows reach beyond their own bounds.
class SettingsColumn final : public QWidget {
public:
    explicit SettingsColumn(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        // Widened by 80 so a card whose shadow reaches into the dirty area is repainted too: a
        // dirty strip from y 100 to 120 still takes in a card ending at y 60.
        const QRect dirty = event->rect().adjusted(-80, -80, 80, 80);
        // The search field first, then the cards, each drawn over what came before.
        for (const SettingsSearchField* field : findChildren<SettingsSearchField*>()) {
            const QRect r(field->mapTo(this, QPoint(0, 0)), field->size());
            // isVisibleTo skips cards and sections that the search hid, so they leave no
            // background behind.
            if (field->isVisibleTo(this) && dirty.intersects(r))
                field->paintBackdrop(painter, r);
        }
        for (const SettingsItemRow* card : findChildren<SettingsItemRow*>()) {
            const QRect r(card->mapTo(this, QPoint(0, 0)), card->size());
            if (card->isVisibleTo(this) && dirty.intersects(r))
                card->paintBackdrop(painter, r);
        }
    }
};

} // namespace

SettingsView::SettingsView(const SettingsServices& services, PageContext& context, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_context(context)
{
    setObjectName(QStringLiteral("settingsView"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, ClearTop, 0, 0);

    // The page's background shows through the scrolling area.
    m_scrollArea = makeClearScrollArea(QStringLiteral("settingsScroll"), this);
    root->addWidget(m_scrollArea);

    // Parented to the scroll area here and made its content by setClearContent at the end of the
    // constructor.
    m_column = new SettingsColumn(m_scrollArea);
    m_column->setObjectName(QStringLiteral("settingsColumn"));
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing);

    m_search = new SettingsSearchField(L(QStringLiteral("search_settings")), m_column);
    // The column paints this field's background in SettingsColumn::paintEvent.
    m_search->setBackdropHost(m_column);
    auto* searchBox = new QVBoxLayout;
    searchBox->setContentsMargins(SearchPaddingX, 0, SearchPaddingX, 0);
    searchBox->addWidget(m_search);
    column->addLayout(searchBox);
    // Every change of the text filters the page again.
    connect(m_search, &SettingsSearchField::textChanged, this, &SettingsView::applySearch);

    // Starts empty and hidden; applySearch sets its text when a search leaves no card.
    m_noMatch = makePlainLabel(QString(), Palette::font(NoMatchTextSize), Palette::secondaryText(this), m_column);
    m_noMatch->setObjectName(QStringLiteral("settingsNoMatch"));
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_noMatch->setWordWrap(true);
    m_noMatch->setContentsMargins(SearchPaddingX, NoMatchPaddingTop, SearchPaddingX, 0);
    m_noMatch->hide();
    column->addWidget(m_noMatch);

    // Fills m_sections in page order, each section a child of m_column.
    buildSections();
    for (SettingsSection* section : std::as_const(m_sections)) {
        column->addWidget(section);
        for (SettingsItemRow* card : section->rows())
            card->setBackdropHost(m_column);
    }
    column->addSpacing(BottomSpace);
    column->addStretch(1);
    // A row this desktop does not offer is left out from the start.
    for (SettingsSection* section : std::as_const(m_sections))
        for (SettingsItemRow* row : section->rows())
            if (!row->matches(QString()))
                row->hide();

    connect(&context.routes(), &PageRoutes::revealSettingsRow, this, &SettingsView::revealRow);
    // The size shown follows the cache: measured again after each download and
    // each file the cache writes or sweeps away, while the page is on show.
    const auto remeasure = [this] {
        // Measured only while the page is visible; showEvent measures again when it returns.
        if (isVisible())
            refreshCacheSize();
    };
    connect(&services.cacheFolder, &CacheFolder::cacheChanged, this, remeasure);
    // Queued, so the measurement starts in a later turn of the event loop, after the code that
    // emitted the signal has run.
    connect(&services.downloads, &DownloadQueue::downloadFinished, this, remeasure, Qt::QueuedConnection);
    setClearContent(m_scrollArea, m_column);
    nameScrollBars(m_scrollArea, MenuItems::title(MenuItem::settings));
    // The first subtitle goes up with m_cacheSize empty, before any measurement has come back.
    updateCacheSubtitle();
}

SettingsView::~SettingsView() = default;

void SettingsView::buildSections()
{
    const SettingsServices& app = m_services;
    SettingsManager& settings = app.settings;
    // The title comes from the key and the description from the key plus "_desc": "cache_info"
    // reads "cache_info" and "cache_info_desc".
    auto item = [](const QString& key, QWidget* row) {
        return SettingsItem{L(key), L(key + QStringLiteral("_desc")), row};
    };
    // The title is the emoji prefix plus the translated text; the object name is the untranslated
    // key.
    auto section = [this](const QString& prefix, const QString& key, const QList<SettingsItem>& items) {
        auto* s = new SettingsSection(prefix + L(key), items, m_column);
        s->setObjectName(key);
        m_sections.append(s);
    };

    section(QStringLiteral("🖼️ "), QStringLiteral("wallpaper_settings"),
            {item(QStringLiteral("wallpaper_change_frequency"), makeWallpaperChangeFrequencySetting(settings)),
             item(QStringLiteral("wallpaper_change_mode"), makeWallpaperChangeModeSetting(settings)),
             item(QStringLiteral("wallpaper_change_source"), new WallpaperSourceSetting(settings))});

    section(QStringLiteral("📁 "), QStringLiteral("path_settings"),
            {item(QStringLiteral("download_path"),
                  new FolderPathSetting(FolderPathSetting::Folder::download, settings, app.scheduler, app.clipboard,
                                        app.library.downloadsFolderPath())),
             item(QStringLiteral("local_wallpaper_path"),
                  new FolderPathSetting(FolderPathSetting::Folder::localWallpaper, settings, app.scheduler,
                                        app.clipboard))});

    // Clearing the cache measures it again at once.
    auto* cacheRow = new CacheInfoSetting(app.cacheFolder, app.notices, m_context);
    connect(cacheRow, &CacheInfoSetting::cacheCleared, this, &SettingsView::refreshCacheSize);
    section(QStringLiteral("🧹 "), QStringLiteral("cache_management"),
            {item(QStringLiteral("cache_info"), cacheRow),
             item(QStringLiteral("cache_cleanup_frequency"), makeCacheCleanupFrequencySetting(settings))});
    // Must come after the cache section is appended, since card() searches only m_sections.
    m_cacheCard = card(kCacheRowName);

    section(QStringLiteral("🔋 "), QStringLiteral("energy_saving_mode"),
            {item(QStringLiteral("energy_saving_mode"), makeEnergySavingModeSetting(settings)),
             item(QStringLiteral("video_framerate"), makeVideoFrameRateSetting(settings)),
             item(QStringLiteral("dynamic_wallpaper_volume"), new DynamicWallpaperVolumeSetting(settings))});

    section(QStringLiteral("🔑 "), QStringLiteral("api_settings"),
            {item(QStringLiteral("pexels_api_key"),
                  new PexelsApiKeySetting(settings, app.scheduler, app.urlOpener, app.catalogue.hasDefaultApiKey()))});

    auto* iconsRow = new HideDesktopIconsSetting(settings, app.desktopIcons);
    // A change in whether the row is offered runs the search again, since matches() decides
    // whether the row shows.
    connect(iconsRow, &HideDesktopIconsSetting::offeredChanged, this, &SettingsView::applySearch);
    section(QStringLiteral("⚙️ "), QStringLiteral("app_behavior"),
            {item(QStringLiteral("hide_desktop_icons"), iconsRow),
             item(QStringLiteral("launch_at_login"), makeLaunchAtLoginSetting(settings)),
             item(QStringLiteral("auto_check_updates"), new UpdateCheckSetting(settings))});
}

SettingsItemRow* SettingsView::card(const QString& rowName) const
{
    // A linear search over every row; nullptr when no row's content has that object name.
    for (SettingsSection* section : m_sections)
        for (SettingsItemRow* row : section->rows())
            if (row->content() && row->content()->objectName() == rowName)
                return row;
    return nullptr;
}

QStringList SettingsView::visibleCardTitles() const
{
    QStringList titles;
    for (SettingsSection* section : m_sections) {
        // A card counts only when both it and its section are shown within the column.
        if (!section->isVisibleTo(m_column))
            continue;
        for (SettingsItemRow* row : section->rows())
            if (row->isVisibleTo(m_column))
                titles << row->title();
    }
    return titles;
}

QString SettingsView::searchText() const
{
    return m_search->text();
}

void SettingsView::setSearchText(const QString& text)
{
    // setText emits textChanged when the text differs, which runs applySearch through the field's
    // signal.
    m_search->field()->setText(text);
}

void SettingsView::applySearch()
{
    const QString text = searchText();
    int shown = 0;
    for (SettingsSection* section : std::as_const(m_sections))
        shown += section->applySearch(text);
    // A blank query never shows the no-match label, whatever the count.
    const bool nothing = shown == 0 && !text.trimmed().isEmpty();
    // Read before the label's visibility changes, to tell whether the page has just run out of
    // cards.
    const bool nothingBefore = !m_noMatch->isHidden();
    if (nothing)
        m_noMatch->setText(
            L(QStringLiteral("settings_no_match")).replace(QStringLiteral("{query}"), isolatedValue(text.trimmed())));
    // Hidden again as soon as a card matches or the query is blank.
    m_noMatch->setVisible(nothing);
    // Heard when the rows run out, not again at each letter typed after.
    if (nothing && !nothingBefore)
        Announcement::announce(this, m_noMatch->text());
    // The column paints the card backgrounds, so cards that appeared or vanished need it
    // repainted.
    m_column->update();
}

QString SettingsView::noMatchText() const
{
    // Empty while the label is hidden, even if it still holds an earlier text.
    return m_noMatch->isHidden() ? QString() : m_noMatch->text();
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Measured whenever the page comes into view: the cache grows while it is away.
    refreshCacheSize();
    // Shows that come from the window system skip the delayed restyling of the window's scroll
    // views.
    if (event->spontaneous())
        return;
    m_services.scheduler.runLater(ScrollStylingDelay, this, [] { styleKeyWindowScrollViews(); });
}

void SettingsView::revealRow(const QString& rowName)
{
    // A name that matches no card is ignored.
    if (!card(rowName))
        return;
    // A search that hides the row would keep it out of reach.
    if (!searchText().isEmpty())
        setSearchText({});
    // Once the page has its geometry, in a later turn.
    m_services.scheduler.runOnMain(this, [this, rowName] {
        // Looked up again, since the row may be gone by the time this runs.
        SettingsItemRow* target = card(rowName);
        if (!target)
            return;
        // Lays out the column now, so the cleared search has moved the cards into place before
        // scrolling.
        m_column->layout()->activate();
        // No horizontal margin and Spacing above and below the card.
        m_scrollArea->ensureWidgetVisible(target, 0, Spacing);
        QWidget* row = target->content();
        // Focus goes to the row's first QLineEdit, if it has one, otherwise to the card itself.
        QWidget* field = row ? row->findChild<QLineEdit*>() : nullptr;
        (field ? field : target)->setFocus(Qt::OtherFocusReason);
    });
}

void SettingsView::refreshCacheSize()
{
    m_measuring = true;
    // Each request takes the next number; if requests 3 and 4 are both in flight, the callback for
    // 3 finds 4 stored and returns, and m_measuring stays true until 4 arrives.
    const quint64 measurement = ++m_cacheMeasurement;
    m_services.cacheFolder.measureCache(this, [this, measurement](qint64 bytes) {
        // A measurement that a later one overtook tells an older size.
        if (measurement != m_cacheMeasurement)
            return;
        m_measuring = false;
        m_cacheSize = SettingsManager::formatByteCount(bytes);
        updateCacheSubtitle();
    });
}

void SettingsView::updateCacheSubtitle()
{
    // Null when no card carries the cache row's name.
    if (!m_cacheCard)
        return;
    const QString description = L(QStringLiteral("cache_info_desc"));
    // The fixed description together with the latest measured size.
    m_cacheCard->setSubtitle(labelledValue(description, m_cacheSize));
    // A size that arrives while searching may make the card match or stop matching.
    if (!searchText().isEmpty())
        applySearch();
}

void SettingsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    // The shadow first, then the thin material over it at alpha 25.
    Painting::paintShadow(painter, r, CornerRadius, QColor(0, 0, 0, int(255 * 0.1)), 10, {0, 5});
    painter.fillPath(Painting::roundedRect(r, CornerRadius), materialColor(Material::Thin));
}

} // namespace muralis
