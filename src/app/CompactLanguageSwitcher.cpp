/*
 * A tool button that shows the current interface language as a rounded pill with a chevron and
 * opens a menu of every supported language. The menu rows are built only once, when the menu is
 * about to open or when the button is pressed or gets a key. After that, languageChanged keeps the
 * checked row and the button text in step with the localization service. A proxy style draws each
 * row's check mark in blue at the row's right end. Hovering runs an animation from 0 to 1 that
 * enlarges the pill and deepens its shadow and rim.
 */
#include "app/CompactLanguageSwitcher.h"

#include "kit/Motion.h"
#include "kit/Painting.h"
#include "kit/Palette.h"

#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QVariantAnimation>

#include <cmath>

namespace muralis {

namespace {
// Each pair below is a resting value and a hovered value: paintEvent blends between them by the
// hover amount, so at 0.5 the rim opacity is 0.2.
constexpr qreal kMaterialOpacity = 0.6;
constexpr qreal kRimOpacity = 0.1;
constexpr qreal kHoveredRimOpacity = 0.3;
constexpr qreal kShadowOpacity = 0.05;
constexpr qreal kHoveredShadowOpacity = 0.15;
constexpr qreal kShadowRadius = 4;
constexpr qreal kHoveredShadowRadius = 8;
// Room around the pill for its hover growth and its shadow.
constexpr int kOuterMargin = 8;

// Menu rows with the check mark at their right end, in blue, instead of the
// style's own check box.
class TrailingCheckStyle final : public QProxyStyle {
public:
    // Normal rows are drawn by the base style as if they could not be checked, so the style draws
    // no check box of its own, and then the mark is painted over the right end when the row is
    // checked.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // Separators, section headers and every other control go to the base style unchanged.
        if (element != CE_MenuItem || !item || item->menuItemType != QStyleOptionMenuItem::Normal) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionMenuItem row(*item);
        row.checkType = QStyleOptionMenuItem::NotCheckable;
        row.checked = false;
        // Without this the style may still keep an empty check column at the left of every row.
        row.menuHasCheckableItems = false;
        QProxyStyle::drawControl(element, &row, painter, widget);
        if (item->checked) {
            using Painting::DrawnSymbol;
            const QSizeF size = Painting::symbolSize(DrawnSymbol::checkmark, CompactLanguageSwitcher::CheckmarkSize);
            const QRectF mark(item->rect.right() - CompactLanguageSwitcher::HorizontalPadding - size.width(),
                              item->rect.center().y() - size.height() / 2 + 0.5, size.width(), size.height());
            Painting::paintSymbol(*painter, DrawnSymbol::checkmark, mark, Palette::blue());
        }
    }

    // Each row is widened by the spacing plus the check mark's width, rounded up, so the trailing
    // mark never overlaps a long language name.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_MenuItem)
            result.rwidth() += CompactLanguageSwitcher::MenuRowSpacing
                + int(std::ceil(
                    Painting::symbolSize(Painting::DrawnSymbol::checkmark, CompactLanguageSwitcher::CheckmarkSize)
                        .width()));
        return result;
    }
};
} // namespace

CompactLanguageSwitcher::CompactLanguageSwitcher(LocalizationManager& localization, QWidget* parent)
    : QToolButton(parent)
    , m_localization(localization)
    , m_hoverAnimation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // InstantPopup opens the menu on press, with no separate arrow part on the button.
    setPopupMode(QToolButton::InstantPopup);
    setFocusPolicy(Qt::TabFocus);

    m_menu = new QMenu(this);
    // QWidget::setStyle does not take ownership, so parenting the style to the menu deletes the
    // style with the menu.
    auto* style = new TrailingCheckStyle;
    style->setParent(m_menu);
    m_menu->setStyle(style);
    m_menu->setFont(Palette::font(FontSize));
    m_group = new QActionGroup(m_menu);
    m_group->setExclusive(true);
    // The rows come when the menu first opens (see ensureMenuRows).
    connect(m_menu, &QMenu::aboutToShow, this, &CompactLanguageSwitcher::ensureMenuRows);
    setMenu(m_menu);

    // valueChanged stores each animated value in m_hoverAmount. paintEvent clamps it to 0..1 for
    // the shadow and rim, but uses it unclamped for the scale.
    m_hoverAnimation->setDuration(Motion::springDurationMs(HoverResponse));
    m_hoverAnimation->setEasingCurve(Motion::spring(HoverDamping));
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hoverAmount = value.toDouble();
        update();
    });

    connect(&m_localization, &LocalizationManager::currentLanguageChanged, this,
            &CompactLanguageSwitcher::languageChanged);
    // Called once here, so the text, tooltip and size are set before the button is first shown.
    languageChanged();
}

QMenu* CompactLanguageSwitcher::languageMenu() const
{
    // Building the rows on first demand acts like filling a cache, so this const accessor still
    // hands out a menu that has its rows.
    const_cast<CompactLanguageSwitcher*>(this)->ensureMenuRows();
    return m_menu;
}

void CompactLanguageSwitcher::ensureMenuRows()
{
    // Twenty names in their own scripts load a font for nearly every one of them
    // (Chinese, Japanese, Korean, Thai, Arabic, Devanagari...), which then stay in
    // memory: they are set out only when someone opens the menu.
    if (!m_group->actions().isEmpty())
        return;
    for (const SupportedLanguage language : LocalizationManager::allCases()) {
        QAction* action = m_menu->addAction(LocalizationManager::displayName(language));
        action->setCheckable(true);
        // The enum is stored as an int, which languageChanged compares against the current
        // language.
        action->setData(QVariant::fromValue(int(language)));
        action->setChecked(language == m_localization.currentLanguage());
        m_group->addAction(action);
        // Picking a row only asks the service for the language. The check marks and the text then
        // follow through currentLanguageChanged, which reaches languageChanged.
        connect(action, &QAction::triggered, this, [this, language] { m_localization.setLanguage(language); });
    }
}

void CompactLanguageSwitcher::mousePressEvent(QMouseEvent* event)
{
    // The rows are there before the button measures and places its menu.
    ensureMenuRows();
    QToolButton::mousePressEvent(event);
}

void CompactLanguageSwitcher::keyPressEvent(QKeyEvent* event)
{
    ensureMenuRows();
    QToolButton::keyPressEvent(event);
}

void CompactLanguageSwitcher::languageChanged()
{
    const SupportedLanguage current = m_localization.currentLanguage();
    // Before the menu is first opened the group has no actions and this loop does nothing;
    // ensureMenuRows sets the first check itself.
    for (QAction* action : m_group->actions())
        action->setChecked(action->data().toInt() == int(current));
    setText(LocalizationManager::displayName(current));
    setToolTip(L(QStringLiteral("select_language")));
    // The new name changes the pill's width, so the layout must ask for the size hint again.
    updateGeometry();
    update();
}

QSizeF CompactLanguageSwitcher::pillSize() const
{
    const QFontMetricsF metrics(Palette::font(FontSize, QFont::Medium));
    const QSizeF chevron = Painting::symbolSize(Painting::DrawnSymbol::chevronDown, ChevronSize);
    // Text advance plus spacing, chevron and padding on both sides. If the text advance is 52.3
    // and the other terms add up to 32, the width is 84.3 and rounds up to 85.
    const qreal width = metrics.horizontalAdvance(text()) + RowSpacing + chevron.width() + 2 * HorizontalPadding;
    const qreal height = std::max(metrics.height(), chevron.height()) + 2 * VerticalPadding;
    return {std::ceil(width), std::ceil(height)};
}

QSize CompactLanguageSwitcher::sizeHint() const
{
    const QSizeF pill = pillSize();
    // kOuterMargin on every side leaves room for the scaled pill and its shadow inside the widget.
    return {int(pill.width()) + 2 * kOuterMargin, int(pill.height()) + 2 * kOuterMargin};
}

void CompactLanguageSwitcher::setHovered(bool hovered)
{
    // A repeated report of the same state would otherwise restart the animation from its current
    // point.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_hoverAnimation->stop();
    // With motion turned off, the hover look jumps straight to its end state.
    if (!Motion::isEnabled()) {
        m_hoverAmount = hovered ? 1.0 : 0.0;
        update();
        return;
    }
    // Starting from the current amount lets a quick leave during an enter reverse smoothly from
    // where it is.
    m_hoverAnimation->setStartValue(m_hoverAmount);
    m_hoverAnimation->setEndValue(hovered ? 1.0 : 0.0);
    m_hoverAnimation->start();
}

void CompactLanguageSwitcher::enterEvent(QEnterEvent* event)
{
    QToolButton::enterEvent(event);
    setHovered(true);
}

void CompactLanguageSwitcher::leaveEvent(QEvent* event)
{
    QToolButton::leaveEvent(event);
    setHovered(false);
}

void CompactLanguageSwitcher::paintEvent(QPaintEvent*)
{
    using Painting::DrawnSymbol;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal h = m_hoverAmount;
    const QSizeF size = pillSize();
    // The pill is centred in the widget, so the outer margin lies evenly around it.
    const QRectF pill(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);

    // The scale is taken about the pill's centre, so the pill grows in every direction. At h = 0.5
    // it lies halfway between 1 and HoverScale.
    const qreal scale = 1.0 + (HoverScale - 1.0) * h;
    p.translate(pill.center());
    p.scale(scale, scale);
    p.translate(-pill.center());

    const qreal shadowOpacity = kShadowOpacity + (kHoveredShadowOpacity - kShadowOpacity) * std::clamp(h, 0.0, 1.0);
    const qreal shadowRadius = kShadowRadius + (kHoveredShadowRadius - kShadowRadius) * std::clamp(h, 0.0, 1.0);
    // The shadow alpha is 0.05 × 255 = 12.75, which rounds to 13 at rest, and 0.15 × 255 = 38.25,
    // which rounds to 38 when hovered.
    Painting::paintShadow(p, pill, CornerRadius, QColor(0, 0, 0, int(std::lround(shadowOpacity * 255))), shadowRadius,
                          {});

    QColor fill = palette().color(QPalette::Base);
    fill.setAlphaF(kMaterialOpacity);
    QPainterPath shape;
    shape.addRoundedRect(pill, CornerRadius, CornerRadius);
    p.fillPath(shape, fill);

    QColor rim = Palette::secondaryText(this);
    // The rim keeps the secondary text colour's own alpha and multiplies it by 0.1 at rest and up
    // to 0.3 when hovered.
    rim.setAlphaF(rim.alphaF() * (kRimOpacity + (kHoveredRimOpacity - kRimOpacity) * std::clamp(h, 0.0, 1.0)));
    p.setPen(QPen(rim, 1.0));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1-pixel stroke on pixel centres, inside the filled shape.
    p.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), CornerRadius, CornerRadius);

    const QFont font = Palette::font(FontSize, QFont::Medium);
    const QFontMetricsF metrics(font);
    const QSizeF chevron = Painting::symbolSize(DrawnSymbol::chevronDown, ChevronSize);
    const qreal textWidth = metrics.horizontalAdvance(text());
    // The text starts after the left padding and spans the pill's full height for vertical
    // centring. The chevron follows it after RowSpacing, the same sum that pillSize measures.
    const QRectF textRect(pill.left() + HorizontalPadding, pill.top(), textWidth, pill.height());
    p.setFont(font);
    p.setPen(Palette::primaryText(this));
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
    const QRectF chevronRect(textRect.right() + RowSpacing, pill.center().y() - chevron.height() / 2, chevron.width(),
                             chevron.height());
    Painting::paintSymbol(p, DrawnSymbol::chevronDown, chevronRect, Palette::secondaryText(this));

    // The focus ring sits 1 pixel outside the pill, and its radius grows by 1 so it stays parallel
    // to the pill's corners.
    if (hasFocus()) {
        QColor focus = Palette::blue();
        focus.setAlphaF(0.6);
        p.setPen(QPen(focus, 2));
        p.drawRoundedRect(pill.adjusted(-1, -1, 1, 1), CornerRadius + 1, CornerRadius + 1);
    }
}

} // namespace muralis
