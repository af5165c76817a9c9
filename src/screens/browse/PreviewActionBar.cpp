#include "screens/browse/PreviewActionBar.h"

#include "catalog/DownloadAddress.h"

#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "core/LocalizationManager.h"
#include "kit/AccessibleRole.h"
#include "kit/Motion.h"
#include "kit/Palette.h"
#include "screens/browse/DownloadMenuRow.h"
#include "screens/browse/PreviewActionButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QSet>

namespace muralis {

namespace {

constexpr qreal kDownloadOpacity = 0.8;
constexpr qreal kSetOpacity = 0.8;
constexpr qreal kFavoriteOpacity = 0.8;
constexpr qreal kNotFavoriteOpacity = 0.6;
constexpr qreal kDownloadSpringResponse = 0.4;
constexpr qreal kDownloadSpringDamping = 0.8;
constexpr int kHoverMs = 200;

} // namespace

PreviewActionBar::PreviewActionBar(const WallpaperItem& wallpaper, LibraryStore& library, DownloadQueue& downloads,
                                   Scheduler& scheduler, const DownloadMenu::Resolutions& resolutions,
                                   QWidget* menuHost, QWidget* parent)
    : QWidget(parent)
    , m_wallpaper(wallpaper)
    , m_library(library)
    , m_downloads(downloads)
    , m_scheduler(scheduler)
    , m_menuHost(menuHost)
{
    setObjectName(QStringLiteral("previewActionBar"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing - 2 * PreviewActionButton::Margin);

    const PreviewActionButton::HoverMotion spring{Motion::springDurationMs(kDownloadSpringResponse),
                                                  Motion::spring(kDownloadSpringDamping)};
    const PreviewActionButton::HoverMotion ease{kHoverMs, Motion::easeInOut()};
    m_download = new PreviewActionButton(
        {QStringLiteral("arrow.down.circle"), L(QStringLiteral("download")),
         Palette::withOpacity(Palette::green(), kDownloadOpacity)},
        true, spring, [this] { downloadDefaultSize(); }, this);
    m_download->setObjectName(QStringLiteral("downloadButton"));
    // The chevron promises a choice: it opens the menu.
    m_download->setChevronAction([this] { setDownloadHovered(true); });
    m_download->setPointerHandler([this](bool inside) { handleDownloadButtonHover(inside); });
    // A click downloads the usual size; the keyboard and a screen reader open the menu of sizes.
    AccessibleRole::setButton(m_download, QAccessible::Button);
    AccessibleRole::setMenu(m_download, [this] { openDownloadMenuFromKeyboard(); });
    m_set = new PreviewActionButton(
        {QStringLiteral("desktopcomputer"), L(QStringLiteral("set_as_wallpaper")),
         Palette::withOpacity(Palette::blue(), kSetOpacity)},
        false, ease, [this] { emit setWallpaperRequested(); }, this);
    m_set->setObjectName(QStringLiteral("setWallpaperButton"));
    m_favorite = new PreviewActionButton(
        {QStringLiteral("heart"), L(QStringLiteral("favorite")), Palette::gray()}, false, ease,
        [this] { emit favoriteRequested(); }, this);
    m_favorite->setObjectName(QStringLiteral("favoriteButton"));
    // One name, and a state that says whether the item is a favourite.
    m_favorite->setCheckable(true);
    row->addWidget(m_download);
    row->addWidget(m_set);
    row->addWidget(m_favorite);

    m_menu = new DownloadMenu(resolutions, !wallpaper.isVideo, menuHost ? menuHost : this);
    m_menu->hide();
    connect(m_menu, &DownloadMenu::hoverChanged, this, &PreviewActionBar::handleDownloadMenuHover);
    connect(m_menu, &DownloadMenu::resolutionChosen, this, &PreviewActionBar::selectDownloadResolution);
    connect(m_menu, &DownloadMenu::customChosen, this, &PreviewActionBar::openCustomResolution);
    m_download->installEventFilter(this);
    m_menu->installEventFilter(this);
    // The focus moved off a menu opened from the keyboard: it closes.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
        if (m_isDownloadHovered && !m_isMenuHovered && old && m_menu && m_menu->isAncestorOf(old) && !menuHasFocus()
            && !m_download->hasFocus())
            setDownloadHovered(false);
    });

    connect(&m_library, &LibraryStore::favoriteItemsChanged, this, &PreviewActionBar::updateFavoriteButton);
    connect(&m_library, &LibraryStore::downloadedItemsChanged, this, &PreviewActionBar::refreshMenu);
    updateFavoriteButton();
    refreshMenu();
}

PreviewActionBar::~PreviewActionBar()
{
    delete m_menu.data();
}

void PreviewActionBar::downloadDefaultSize()
{
    const QString key = QString::fromLatin1(ButtonResolution);
    // A size the person chose is replaced only by a choice made in the menu, which
    // names the download it replaces.
    if (m_downloads.replacesChosenSize(m_wallpaper, key)) {
        setDownloadHovered(true);
        return;
    }
    emit downloadRequested(key);
}

void PreviewActionBar::handleDownloadButtonHover(bool hovering)
{
    if (hovering) {
        setDownloadHovered(true);
        return;
    }
    m_scheduler.runLater(MenuCloseDelay, this, [this] { closeDownloadMenuIfIdle(); });
}

void PreviewActionBar::handleDownloadMenuHover(bool hovering)
{
    m_isMenuHovered = hovering;
    if (!hovering)
        m_scheduler.runLater(MenuCloseDelay, this, [this] { closeDownloadMenuIfIdle(); });
}

void PreviewActionBar::closeDownloadMenuIfIdle()
{
    if (m_isMenuHovered || menuHasFocus())
        return;
    setDownloadHovered(false);
}

void PreviewActionBar::selectDownloadResolution(const QString& key)
{
    if (const DownloadMenuRow* row = m_menu->row(key); !row || row->isDownloaded())
        return;
    // A choice made from the keyboard leaves the focus on the download button.
    if (menuHasFocus())
        m_download->setFocus(Qt::OtherFocusReason);
    emit downloadRequested(key);
    setDownloadHovered(false);
}

void PreviewActionBar::openCustomResolution()
{
    if (menuHasFocus())
        m_download->setFocus(Qt::OtherFocusReason);
    setDownloadHovered(false);
    emit customResolutionRequested();
}

void PreviewActionBar::openDownloadMenuFromKeyboard()
{
    setDownloadHovered(true);
    for (DownloadMenuRow* row : m_menu->rows() + QList<DownloadMenuRow*>{m_menu->customRow()}) {
        if (row && row->isEnabled()) {
            row->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

bool PreviewActionBar::menuHasFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    return m_menu && focus && m_menu->isAncestorOf(focus);
}

bool PreviewActionBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool opensMenu
            = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        const bool menuKey = key->key() == Qt::Key_Down || key->key() == Qt::Key_Menu
            || (key->key() == Qt::Key_F10 && (key->modifiers() & Qt::ShiftModifier))
            || (opensMenu && !key->isAutoRepeat());
        if (watched == m_download && menuKey) {
            openDownloadMenuFromKeyboard();
            return true;
        }
        if (watched == m_menu && key->key() == Qt::Key_Escape) {
            m_download->setFocus(Qt::OtherFocusReason);
            setDownloadHovered(false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PreviewActionBar::setDownloadHovered(bool hovered)
{
    if (hovered == m_isDownloadHovered)
        return;
    m_isDownloadHovered = hovered;
    m_download->setHovered(hovered);
    AccessibleRole::setMenuOpen(m_download, hovered);
    if (hovered) {
        refreshMenu();
        placeMenu();
        m_menu->show();
        m_menu->raise();
    } else {
        m_menu->hide();
        // A closed menu is no longer under the pointer.
        m_isMenuHovered = false;
    }
}

void PreviewActionBar::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (m_menu && m_menu->isVisible())
        placeMenu();
}

void PreviewActionBar::placeMenu()
{
    QWidget* host = m_menu->parentWidget();
    const int margin = DownloadMenu::shadowMargin();
    const QRect button = m_download->geometry().adjusted(PreviewActionButton::Margin, PreviewActionButton::Margin,
                                                         -PreviewActionButton::Margin, -PreviewActionButton::Margin);
    const QPoint bottomLeft = mapTo(host, button.bottomLeft() + QPoint(0, 1));
    const int width = std::max(button.width(), m_menu->sizeHint().width() - 2 * margin);
    // The note above the rows wraps at the menu's own width: the menu is as tall as
    // the note's lines need there, so the note shows whole from the first opening.
    const int outerHeight
        = m_menu->hasHeightForWidth() ? m_menu->heightForWidth(width + 2 * margin) : m_menu->sizeHint().height();
    const int height = outerHeight - 2 * margin;
    // It opens upwards over the bar, never past the top of the sheet it lies in.
    const int top = std::max(margin, bottomLeft.y() - MenuBottomPadding - height);
    const QRect box(bottomLeft.x(), top, width, height);
    m_menu->setGeometry(box.adjusted(-margin, -margin, margin, margin));
}

void PreviewActionBar::updateFavoriteButton()
{
    m_favorite->setChecked(m_library.isFavorite(m_wallpaper));
    if (m_library.isFavorite(m_wallpaper))
        m_favorite->setLook({QStringLiteral("heart.fill"), L(QStringLiteral("favorite")),
                             Palette::withOpacity(Palette::red(), kFavoriteOpacity)});
    else
        m_favorite->setLook({QStringLiteral("heart"), L(QStringLiteral("favorite")),
                             Palette::withOpacity(Palette::gray(), kNotFavoriteOpacity)});
    // The bar is placed by hand in its sheet: tell the sheet its width changed.
    updateGeometry();
}

void PreviewActionBar::refreshMenu()
{
    if (!m_menu)
        return;
    // The menu is placed by hand: an open one takes its new height (a note come or
    // gone as a download ended) once refreshed.
    const auto placeAgain = qScopeGuard([this] {
        if (m_menu->isVisible())
            placeMenu();
    });
    // The library keeps one file per item: a download of another size replaces it, which the menu says first.
    const std::optional<DownloadedItem> kept = m_library.downloadedRecord(m_wallpaper);
    const bool keptFile = kept && m_library.localFilePath(m_wallpaper, kept->resolution);
    m_menu->setNote(keptFile ? L(QStringLiteral("replaces_download"))
                                   .replace(QStringLiteral("{size}"),
                                            isolatedValue(CatalogueRenditions::sizeLabel(kept->shownPixelSize())))
                             : QString());
    if (!m_wallpaper.isVideo) {
        // A photo's row is held when the kept file is the size that row fetches.
        m_menu->refresh([this](const CatalogueRenditions::Resolution& row) {
            return m_downloads.holdsDownload(m_wallpaper, row.key);
        });
        return;
    }
    // A video's row is held when a download of the item, at whatever key, fetched
    // its address: two keys may name the same rendition.
    QSet<QString> heldAddresses;
    const std::optional<QSize> screen = m_downloads.mainScreenPixels();
    for (const DownloadedItem& record : m_library.downloadedItems()) {
        if (record.wallpaper.id == m_wallpaper.id && m_library.localFilePath(m_wallpaper, record.resolution))
            heldAddresses.insert(DownloadAddress::addressFor(m_wallpaper, record.resolution, screen));
    }
    m_menu->refresh([this, &heldAddresses](const CatalogueRenditions::Resolution& row) {
        if (row.link.isEmpty()) // a standard size of a video without renditions
            return m_library.isDownloaded(m_wallpaper, row.key) && m_library.localFilePath(m_wallpaper, row.key);
        return heldAddresses.contains(row.link);
    });
}

} // namespace muralis
