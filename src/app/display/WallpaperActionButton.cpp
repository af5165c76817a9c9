/*
 * The green set-as-wallpaper pill of a card and the display menu it opens. A click asks
 * WallpaperManager to set the item on all displays. With several displays, hovering the pill or
 * opening it from the keyboard makes updateMenu build a DisplayMenu in an outer widget, and each
 * row of that menu calls setWallpaper for one target. Three flags (pointer on pill, pointer on
 * menu, opened from keyboard) are checked after a delay before the hover is dropped, and dropping
 * the hover is what closes the menu.
 */
#include "app/display/WallpaperActionButton.h"

#include "app/display/DisplayMenu.h"
#include "core/LocalizationManager.h"
#include "engine/DisplayManager.h"
#include "engine/WallpaperManager.h"
#include "kit/AccessibleRole.h"
#include "kit/ActionButton.h"
#include "kit/FocusRing.h"
#include "kit/Motion.h"
#include "kit/NoticeOverlay.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace muralis {

namespace {
constexpr double kSpringResponse = 0.3;
constexpr double kSpringDamping = 0.6;
const QString kSymbol = QStringLiteral("desktopcomputer");
const QString kChevron = QStringLiteral("chevron.down");
const QString kTitleKey = QStringLiteral("set_as_background");
} // namespace

WallpaperActionButton::WallpaperActionButton(const WallpaperItem& wallpaper, DisplayManager& displays,
                                             WallpaperManager& wallpapers, Scheduler& scheduler,
                                             WallpaperManager::ResultHandler completion, QWidget* parent)
    : PillButton(L(kTitleKey), Palette::font(TextSize, QFont::Medium),
                 {Motion::springDurationMs(kSpringResponse), Motion::spring(kSpringDamping)}, {}, parent)
    , m_wallpaper(wallpaper)
    , m_displays(displays)
    , m_wallpapers(wallpapers)
    , m_scheduler(scheduler)
    , m_completion(std::move(completion))
{
    setObjectName(QStringLiteral("setWallpaperButton"));
    FocusRing::setShape(this, QMarginsF(Margin, Margin, Margin, Margin), ActionButton::CornerRadius);
    // A plain click never opens the menu: with one display or with several, it sets the item on
    // all displays.
    connect(this, &QAbstractButton::clicked, this, &WallpaperActionButton::setWallpaperOnAllDisplays);
    // Connected first, so the menu has opened or closed when others hear of the change.
    connect(this, &HoverButton::hoveredChanged, this, &WallpaperActionButton::updateMenu);
    // The chevron's width enters sizeHint, so the geometry is asked for again. updateMenu opens
    // the menu when a second display arrives under a hovered pill, and closes it when only one
    // display remains.
    connect(&m_displays, &DisplayManager::hasMultipleDisplaysChanged, this, [this] {
        updateGeometry();
        updateMenu();
        update();
    });
    // With several displays a screen reader hears the menu the pill has, and can open it.
    AccessibleRole::setButton(this, QAccessible::Button);
    const auto offerMenu = [this] {
        if (hasMultipleDisplays())
            AccessibleRole::setMenu(this, [this] { openMenuFromKeyboard(); });
        else
            AccessibleRole::clearMenu(this);
    };
    connect(&m_displays, &DisplayManager::hasMultipleDisplaysChanged, this, offerMenu);
    offerMenu();
    // The keyboard went elsewhere than the pill or its menu: a menu it opened closes.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Nothing happens unless the menu came from the keyboard. Focus on the pill, or on any
        // widget inside the menu, keeps the menu open, while a null `now` (focus left the
        // application) closes it.
        if (!m_menuFromKeyboard || now == this || (m_menu && now && m_menu->isAncestorOf(now)))
            return;
        closeKeyboardMenu(false);
    });
    connect(&m_displays, &DisplayManager::availableDisplaysChanged, this, [this] {
        // A menu open over a changed list is built anew.
        delete m_menu;
        // m_menu is a QPointer, so it is null after the delete. updateMenu then builds a menu from
        // the new targets while the pill stays hovered with several displays, and builds none
        // otherwise.
        updateMenu();
    });
}

WallpaperActionButton::~WallpaperActionButton()
{
    // The menu lives in the window, outside this button.
    delete m_menu;
}

bool WallpaperActionButton::hasMultipleDisplays() const
{
    return m_displays.hasMultipleDisplays();
}

bool WallpaperActionButton::isMenuOpen() const
{
    return isHovered() && hasMultipleDisplays();
}

void WallpaperActionButton::setWallpaperOnAllDisplays()
{
    m_wallpapers.setWallpaper(m_wallpaper, DisplayTarget::all(), m_completion);
}

void WallpaperActionButton::setWallpaper(const DisplayTarget& target)
{
    m_wallpapers.setWallpaper(m_wallpaper, target, m_completion);
    // Both pointer flags are cleared first so that closeKeyboardMenu and setHovered(false) drop
    // the hover even though the pointer still rests on the row just chosen.
    m_pointerOnButton = false;
    m_menuHovered = false;
    // Chosen from the keyboard, the keyboard goes back to the pill.
    if (m_menuFromKeyboard)
        closeKeyboardMenu(m_menu && m_menu->hasFocusInside());
    // This closes the menu through hoveredChanged and updateMenu. Focus went back to the pill only
    // if it was inside the menu, so a choice made with the pointer leaves focus where it was.
    setHovered(false);
}

void WallpaperActionButton::openMenuFromKeyboard()
{
    if (!hasMultipleDisplays())
        return;
    // The flag is set before the hover, so any leave check already scheduled by handleButtonHover
    // or handleMenuHover sees it and keeps the menu open.
    m_menuFromKeyboard = true;
    // setHovered runs updateMenu through hoveredChanged, which creates m_menu, so the next line
    // can give the menu's first row the keyboard.
    setHovered(true);
    AccessibleRole::setMenuOpen(this, true);
    if (m_menu)
        m_menu->focusFirstRow();
}

void WallpaperActionButton::closeKeyboardMenu(bool focusPill)
{
    if (!m_menuFromKeyboard)
        return;
    m_menuFromKeyboard = false;
    AccessibleRole::setMenuOpen(this, false);
    if (focusPill)
        setFocus(Qt::OtherFocusReason);
    if (!m_pointerOnButton && !m_menuHovered)
        setHovered(false);
}

void WallpaperActionButton::keyPressEvent(QKeyEvent* event)
{
    // Enter opens the menu as on any button with one (its first row is all displays).
    const bool menuKey = event->key() == Qt::Key_Down || event->key() == Qt::Key_Menu || event->key() == Qt::Key_Return
        || event->key() == Qt::Key_Enter || (event->key() == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier));
    if (menuKey && hasMultipleDisplays()) {
        openMenuFromKeyboard();
        return;
    }
    PillButton::keyPressEvent(event);
}

void WallpaperActionButton::handleButtonHover(bool hovering)
{
    m_pointerOnButton = hovering;
    if (hovering) {
        setHovered(true);
        return;
    }
    // The pointer has a moment to reach the menu.
    m_scheduler.runLater(ButtonLeaveCheckDelay, this, [this] {
        if (!m_menuHovered && !m_pointerOnButton && !m_menuFromKeyboard)
            setHovered(false);
    });
}

void WallpaperActionButton::handleMenuHover(bool hovering)
{
    m_menuHovered = hovering;
    if (hovering)
        return;
    m_scheduler.runLater(MenuLeaveCheckDelay, this, [this] {
        if (!m_menuHovered && !m_pointerOnButton && !m_menuFromKeyboard)
            setHovered(false);
    });
}

void WallpaperActionButton::updateMenu()
{
    if (!isMenuOpen()) {
        if (m_menu) {
            // deleteLater, not delete: this path is reached from setWallpaper, which the menu's
            // own row callback calls.
            m_menu->hide();
            m_menu->deleteLater();
            m_menu.clear();
        }
        return;
    }
    if (m_menu)
        return;
    // The menu floats above the cards so that nothing around the card clips it: in
    // the widget that holds the window's notice layers, so that the dimming while a
    // wallpaper is being set lies over the menu too.
    QWidget* host = window();
    // The nearest ancestor below the window that has a NoticeOverlay as a direct child becomes the
    // host; when there is none, the window hosts the menu.
    for (QWidget* ancestor = parentWidget(); ancestor && !ancestor->isWindow(); ancestor = ancestor->parentWidget())
        if (!ancestor->findChildren<NoticeOverlay*>(Qt::FindDirectChildrenOnly).isEmpty()) {
            host = ancestor;
            break;
        }
    m_menu = new DisplayMenu(
        m_displays.allTargets(), [this](const DisplayTarget& target) { setWallpaper(target); }, host);
    connect(m_menu, &DisplayMenu::hoverChanged, this, &WallpaperActionButton::handleMenuHover);
    connect(m_menu, &DisplayMenu::closeRequested, this, [this] { closeKeyboardMenu(true); });
    positionMenu();
    m_menu->show();
    m_menu->raise();
}

void WallpaperActionButton::positionMenu()
{
    if (m_menu)
        m_menu->placeOver(this, MenuOffsetY);
}

void WallpaperActionButton::moveEvent(QMoveEvent* event)
{
    // The menu is not a child of the pill and does not move with it, so each move places it again.
    positionMenu();
    QAbstractButton::moveEvent(event);
}

void WallpaperActionButton::hideEvent(QHideEvent* event)
{
    // The card's hover bar went away: so does the menu.
    m_pointerOnButton = false;
    m_menuHovered = false;
    m_menuFromKeyboard = false;
    AccessibleRole::setMenuOpen(this, false);
    setHovered(false);
    QAbstractButton::hideEvent(event);
}

void WallpaperActionButton::retranslate()
{
    setText(L(kTitleKey));
    updateTitleHelp();
}

QSize WallpaperActionButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Example with the pill compact, the title hidden, one display and a font line no taller than
    // 14: height is 14 + 16 = 30, width is 14 + 16 = 30, and the hint is 38 × 38. A chevron adds 4
    // + 8, which gives 50 × 38.
    const int height = std::max(int(SymbolSize), metrics.height()) + 2 * PaddingY;
    int width = int(SymbolSize) + 2 * (isCompact() ? CompactPaddingX : PaddingX);
    if (isTitleShown())
        width += Spacing + metrics.horizontalAdvance(text());
    if (hasMultipleDisplays())
        width += Spacing + int(ChevronSize);
    // Symbols alone sit in a pill no narrower than high.
    return {std::max(width, height) + 2 * Margin, height + 2 * Margin};
}

void WallpaperActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).adjusted(Margin, Margin, -Margin, -Margin);
    const qreal scale = 1.0 + (HoverScale - 1.0) * hover();
    painter.translate(pill.center());
    painter.scale(scale, scale);
    painter.translate(-pill.center());
    ActionButton::paintPill(painter, pill, Palette::green(), hover(), 3, 6);
    if (isDown())
        painter.fillPath(Painting::roundedRect(pill, ActionButton::CornerRadius), QColor(0, 0, 0, 30));

    const QFontMetrics metrics(font());
    const bool chevron = hasMultipleDisplays();
    const qreal title = isTitleShown() ? Spacing + metrics.horizontalAdvance(text()) : 0;
    const qreal content = SymbolSize + title + (chevron ? Spacing + ChevronSize : 0);
    // The symbol, the optional title and the optional chevron are laid out as one block centred in
    // the pill, with Spacing between the parts, using the same widths that sizeHint adds.
    qreal x = pill.center().x() - content / 2.0;
    SymbolIcon::paint(painter, QRectF(x, pill.top(), SymbolSize, pill.height()), kSymbol, SymbolSize, Qt::white);
    x += SymbolSize + Spacing;
    if (isTitleShown()) {
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(QRectF(x, pill.top(), metrics.horizontalAdvance(text()) + 1, pill.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
        x += metrics.horizontalAdvance(text()) + Spacing;
    }
    if (chevron) {
        // Half a turn while the menu is open.
        const QRectF box(x, pill.center().y() - ChevronSize / 2.0, ChevronSize, ChevronSize);
        painter.save();
        painter.translate(box.center());
        painter.rotate(180.0 * hover());
        painter.translate(-box.center());
        SymbolIcon::paint(painter, box, kChevron, ChevronSize, Qt::white);
        painter.restore();
    }
}

} // namespace muralis
