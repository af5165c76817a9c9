/*
 * Paints one sidebar row as a button whose look follows four progress values between 0 and 1:
 * label hover, label selection, background hover and background selection. setSelected and
 * setHovered start spring animations through animateTo. Each animation step writes its value and
 * calls refresh, which repaints the row's rectangle, widened by ShadowReach, in the ancestor that
 * paints the shadows, so paintShadow's shadow follows as well. paintEvent draws the background
 * first, then scales the painter about the label's centre and draws the icon, the trailing mark
 * and the texts where textLayout places them. shownTitle and shownSubtitle read that same layout.
 */
#include "app/MenuItemRow.h"

#include "kit/AccessibleRole.h"
#include "kit/FocusRing.h"
#include "kit/Motion.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"
#include "kit/TextElision.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

namespace muralis {

namespace {

// The selected row's fill against white, at its start and its end, and its
// subtitle's white: each text on it reads at 4.5 : 1 or more.
constexpr double kSelectedFillDeepest = 6.5;
constexpr double kSelectedFillLightest = 5.8;
constexpr double kSelectedSubtitleOpacity = 0.92;

// The label's two progress values use LabelResponse and the background's two use
// BackgroundResponse, all with the same Damping, so the label and the background move at separate
// rates.
constexpr double LabelResponse = 0.3;
constexpr double BackgroundResponse = 0.5;
constexpr double Damping = 0.7;
// At full hover the label grows by 2%, the icon grows a further 5% inside it, and its circle's
// diameter grows 10% more. The background grows 3% on top of the label's 2%.
constexpr qreal LabelHoverScale = 1.02;
constexpr qreal IconHoverScale = 1.05;
constexpr qreal CircleHoverScale = 1.1;
constexpr qreal BackgroundHoverScale = 1.03;
// The background's corner radius goes from 18 at rest to 22 at full background hover. RestRadius
// also shapes the focus ring that the constructor sets.
constexpr qreal RestRadius = 18;
constexpr qreal HoverRadius = 22;
// sizeHint truncates this gap to an int, while textLayout uses it as it is.
constexpr qreal TextSpacing = 2;

// Fully transparent black: the rest end of blends that start from nothing, such as the wash's last
// stop and the icon circle.
QColor clear()
{
    return QColor(0, 0, 0, 0);
}

// Scales `painter` by `scale` about `centre`.
void scaleAbout(QPainter& painter, const QPointF& centre, qreal scale)
{
    // Moving the origin to the centre, scaling, and moving back keeps the centre fixed while
    // everything else spreads from it. The change stays on the painter until it is restored.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
}

} // namespace

// Both selection values start at their end state, so a row made selected shows as selected at
// once, with no animation. Both hover values start at zero.
MenuItemRow::MenuItemRow(MenuItem item, bool isSelected, QWidget* parent)
    : QAbstractButton(parent)
    , m_item(item)
    , m_selected(isSelected)
    , m_selection(isSelected ? 1.0 : 0.0)
    , m_backgroundSelection(isSelected ? 1.0 : 0.0)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab (and then Space), not focused by a click.
    setFocusPolicy(Qt::TabFocus);
    // The focus ring goes round the rounded card, not the row's square (the focus
    // comes back here after a file chooser closes, say).
    FocusRing::setShape(this, QMarginsF(MarginX, MarginY, MarginX, MarginY), RestRadius);
    // Rows widen with the sidebar but keep sizeHint's height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(MenuItems::title(item));
    setText(MenuItems::title(item));
    // A tab of the window's pages: the page shown is the selected one.
    AccessibleRole::setButton(this, QAccessible::PageTab);
    AccessibleRole::setSelected(this, isSelected);
}

void MenuItemRow::setSelected(bool selected)
{
    // A repeated value starts no animation and leaves the accessible state untouched.
    if (selected == m_selected)
        return;
    m_selected = selected;
    AccessibleRole::setSelected(this, selected);
    // The label's and the background's selection animate separately, so the fill and wash follow
    // BackgroundResponse while the texts and the icon follow LabelResponse.
    animateTo(m_selectionAnimation, m_selection, selected ? 1.0 : 0.0, LabelResponse);
    animateTo(m_backgroundSelectionAnimation, m_backgroundSelection, selected ? 1.0 : 0.0, BackgroundResponse);
}

void MenuItemRow::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    animateTo(m_hoverAnimation, m_hover, hovered ? 1.0 : 0.0, LabelResponse);
    animateTo(m_backgroundHoverAnimation, m_backgroundHover, hovered ? 1.0 : 0.0, BackgroundResponse);
}

// Each frame writes v through the reference into the member and refreshes the row. The lambda
// keeps a reference to `value`, so `value` must be a member of this row. One animation slot per
// progress value is passed along with it.
void MenuItemRow::animateTo(QPointer<QVariantAnimation>& slot, double& value, double target, double response)
{
    Motion::animate(this, slot, value, target, Motion::springDurationMs(response), Motion::spring(Damping),
                    [this, &value](double v) {
                        value = v;
                        refresh();
                    });
}

void MenuItemRow::refresh()
{
    // The shadow lies outside the row and is drawn by the ancestor that paints the shadows.
    const QRect reach = rect().adjusted(-ShadowReach, -ShadowReach, ShadowReach, ShadowReach);
    // The search starts at the parent and goes up; the first ancestor whose ShadowPainterProperty
    // is true is used, else the parent itself. Example: a 264 × 60 row at (0, 100) in its parent
    // dirties a 312 × 108 rectangle at (-24, 76), mapped into that ancestor's coordinates.
    QWidget* painter = parentWidget();
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget())
        if (ancestor->property(ShadowPainterProperty).toBool()) {
            painter = ancestor;
            break;
        }
    // With no parent at all, only the row itself is repainted.
    if (painter)
        painter->update(QRect(mapTo(painter, reach.topLeft()), reach.size()));
    else
        update();
}

// The row minus its margins. Example: a 248-wide label grows to about 260.5 at full hover, about
// 6.3 px on each side, which stays inside MarginX 8.
QRectF MenuItemRow::labelRect() const
{
    return QRectF(rect()).adjusted(MarginX, MarginY, -MarginX, -MarginY);
}

QRectF MenuItemRow::backgroundRect() const
{
    // The background is scaled with the label (1.02) and on its own (1.03).
    const QRectF label = labelRect();
    // The two factors multiply: at full hover 1.02 × 1.03 = 1.0506, so a 248 × 56 label becomes
    // about 260.5 × 58.8, grown evenly about its centre.
    const qreal scale
        = (1.0 + (LabelHoverScale - 1.0) * m_hover) * (1.0 + (BackgroundHoverScale - 1.0) * m_backgroundHover);
    const QPointF c = label.center();
    return QRectF(c.x() - label.width() * scale / 2.0, c.y() - label.height() * scale / 2.0, label.width() * scale,
                  label.height() * scale);
}

qreal MenuItemRow::backgroundRadius() const
{
    // Linear in background hover: halfway through it gives 20.
    return RestRadius + (HoverRadius - RestRadius) * m_backgroundHover;
}

QSize MenuItemRow::sizeHint() const
{
    // The height fits the taller of the icon frame and the two text lines, plus padding and
    // margins on both sides. Example: line heights of 19 and 14 give 35, and 35 + 32 + 4 = 71. The
    // width is fixed at 248 + 16 = 264.
    const QFontMetrics title(Palette::font(TitleSize, QFont::Medium));
    const QFontMetrics subtitle(Palette::font(SubtitleSize));
    const int texts = title.height() + int(TextSpacing) + subtitle.height();
    const int height = std::max(IconFrame, texts) + 2 * PaddingY + 2 * MarginY;
    return {248 + 2 * MarginX, height};
}

QSize MenuItemRow::minimumSizeHint() const
{
    // The narrowest row still keeps the icon frame and its padding: 24 + 40 + 16 = 80 px. At that
    // width textLayout clamps both text rectangles to zero width.
    return {IconFrame + 2 * PaddingX + 2 * MarginX, sizeHint().height()};
}

void MenuItemRow::paintShadow(QPainter& painter) const
{
    const QColor page = MenuItems::pageColor(m_item);
    const double h = m_backgroundHover;
    const double s = m_backgroundSelection;
    // Nested blends: 8% black at rest, moved toward the page colour at 30% by background hover,
    // then toward the accent at 40% by background selection. The radius grows from 8 to 16 and the
    // downward offset from 4 to 8 with hover.
    const QColor colour
        = Palette::mix(Palette::mix(QColor(0, 0, 0, int(255 * 0.08)), Palette::withOpacity(page, 0.3), h),
                       Palette::withOpacity(Palette::accent(), 0.4), s);
    const qreal radius = 8 + 8 * h;
    const qreal offsetY = 4 + 4 * h;
    // backgroundRect is in the row's coordinates; adding pos() moves it into the parent's
    // coordinates.
    const QRectF r = backgroundRect().translated(pos());
    Painting::paintShadow(painter, r, backgroundRadius(), colour, radius, {0, offsetY});
}

void MenuItemRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QColor page = MenuItems::pageColor(m_item);
    const QColor accent = Palette::accent();

    // Background: a soft overlay wash at rest and on hover, an accent gradient when selected.
    {
        const double h = m_backgroundHover;
        const double s = m_backgroundSelection;
        const QRectF r = backgroundRect();
        const qreal radius = backgroundRadius();
        const QPainterPath shape = Painting::roundedRect(r, radius);
        // The wash and the selected fill cross-fade. The wash is drawn at opacity 1 − s and
        // skipped once s reaches 1; the fill is drawn at opacity s and skipped at 0. Partway
        // through the animation, both are drawn.
        if (s < 1.0) {
            QLinearGradient wash(r.topLeft(), r.bottomRight());
            wash.setColorAt(0.0,
                            Palette::mix(QColor(255, 255, 255, int(255 * 0.12)), Palette::withOpacity(page, 0.25), h));
            wash.setColorAt(0.5,
                            Palette::mix(QColor(255, 255, 255, int(255 * 0.06)), Palette::withOpacity(page, 0.15), h));
            wash.setColorAt(1.0, Palette::mix(clear(), Palette::withOpacity(page, 0.08), h));
            painter.save();
            painter.setOpacity(1.0 - s);
            // Overlay composition blends the wash with what lies beneath the row instead of
            // painting over it.
            painter.setCompositionMode(QPainter::CompositionMode_Overlay);
            painter.fillPath(shape, wash);
            painter.restore();
        }
        if (s > 0.0) {
            QLinearGradient fill(r.topLeft(), r.bottomRight());
            // Deep enough all along for the white title and its subtitle.
            fill.setColorAt(0.0, Palette::withContrast(accent, Qt::white, kSelectedFillDeepest));
            fill.setColorAt(1.0, Palette::withContrast(accent, Qt::white, kSelectedFillLightest));
            painter.save();
            painter.setOpacity(s);
            painter.fillPath(shape, fill);
            painter.restore();
        }
        // The outline widens from 1.5 to 2.5 as selection completes, and its opacity rises from
        // 0.7 to 0.9 with hover.
        const qreal width = 1.5 + 1.0 * s;
        QLinearGradient outline(r.topLeft(), r.bottomRight());
        outline.setColorAt(
            0.0,
            Palette::mix(Palette::mix(QColor(255, 255, 255, int(255 * 0.25)), Palette::withOpacity(page, 0.6), h),
                         Palette::withOpacity(accent, 0.8), s));
        outline.setColorAt(
            1.0,
            Palette::mix(Palette::mix(QColor(255, 255, 255, int(255 * 0.1)), Palette::withOpacity(page, 0.3), h),
                         Palette::withOpacity(accent, 0.6), s));
        painter.save();
        painter.setOpacity(0.7 + 0.2 * h);
        painter.setPen(QPen(QBrush(outline), width));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the path is inset by half the width and its radius is
        // reduced to match; this keeps the stroke inside the background shape.
        const qreal inset = width / 2.0;
        painter.drawPath(Painting::roundedRect(r.adjusted(inset, inset, -inset, -inset), radius - inset));
        painter.restore();
        // While the row has focus, a 2 px accent ring is drawn 1 px outside the background.
        // focusInEvent and focusOutEvent call refresh so the ring appears and disappears.
        if (hasFocus()) {
            painter.setPen(QPen(Palette::withOpacity(accent, 0.6), 2.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(Painting::roundedRect(r.adjusted(-1, -1, 1, 1), radius + 1));
        }
    }

    const double h = m_hover;
    const double s = m_selection;
    const QRectF label = labelRect();
    // From here on the painter stays scaled by the label's hover factor for the icon, the mark and
    // the texts. textLayout's rectangles are at rest size and grow with this scale.
    scaleAbout(painter, label.center(), 1.0 + (LabelHoverScale - 1.0) * h);
    const QRectF content = label.adjusted(PaddingX, PaddingY, -PaddingX, -PaddingY);

    // Page icon in its circle.
    {
        const QRectF frame(content.left(), content.center().y() - IconFrame / 2.0, IconFrame, IconFrame);
        painter.save();
        scaleAbout(painter, frame.center(), 1.0 + (IconHoverScale - 1.0) * h);
        const QColor circle = Palette::mix(Palette::mix(clear(), Palette::withOpacity(accent, 0.15), h),
                                           Palette::withOpacity(accent, 0.3), s);
        // The circle is drawn only when its blended colour has any alpha; at rest its blend starts
        // from clear().
        if (circle.alpha() > 0) {
            const qreal d = IconFrame * (1.0 + (CircleHoverScale - 1.0) * h);
            painter.setPen(Qt::NoPen);
            painter.setBrush(circle);
            painter.drawEllipse(frame.center(), d / 2.0, d / 2.0);
        }
        const QColor iconColour
            = Palette::mix(MenuItems::iconColor(m_item, false), MenuItems::iconColor(m_item, true), s);
        SymbolIcon::paint(painter, frame, MenuItems::symbolName(m_item), IconSize, iconColour);
        painter.restore();
    }

    const TextLayout layout = textLayout();

    // Trailing mark: a check when selected, an arrow while hovered, level with the
    // title, so that the subtitle below keeps the row's whole width.
    {
        const QRectF markRect = layout.mark;
        // Presence drives both opacity and scale, so a mark grows from its centre as it fades in.
        // At 0.001 or less the mark is not drawn, and the scale floor keeps the scale above zero.
        auto drawMark = [&](const QString& symbol, const QColor& colour, double presence) {
            if (presence <= 0.001)
                return;
            painter.save();
            painter.setOpacity(std::clamp(presence, 0.0, 1.0));
            scaleAbout(painter, markRect.center(), std::max(0.00001, presence));
            SymbolIcon::paint(painter, markRect, symbol, MarkSize, colour);
            painter.restore();
        };
        drawMark(QStringLiteral("checkmark.circle.fill"), Qt::white, s); // on the selected row's deep fill
        // The arrow's presence is h × (1 − s), so it fades out as the row becomes selected and the
        // check takes its place. Example: h 1 and s 0.5 give 0.5.
        drawMark(QStringLiteral("arrow.right.circle"), accent, h * (1.0 - s));
    }

    // Title and subtitle.
    {
        painter.setFont(Palette::font(TitleSize, QFont::Medium));
        painter.setPen(Palette::mix(Palette::primaryLabel(), Qt::white, s));
        painter.drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter, layout.titleText);

        painter.setFont(Palette::font(SubtitleSize));
        const QColor restSubtitle
            = Palette::mix(Palette::secondaryLabel(), Palette::withOpacity(Palette::secondaryLabel(), 0.9), h);
        painter.setPen(Palette::mix(restSubtitle, QColor(255, 255, 255, int(255 * kSelectedSubtitleOpacity)), s));
        painter.drawText(layout.subtitle, Qt::AlignLeft | Qt::AlignVCenter, layout.subtitleText);
    }
}

// The texts start after the icon frame and Spacing, and the title-and-subtitle block is centred
// vertically in the content. The mark sits at the content's right edge, centred on the title line.
MenuItemRow::TextLayout MenuItemRow::textLayout() const
{
    const QRectF content = labelRect().adjusted(PaddingX, PaddingY, -PaddingX, -PaddingY);
    const QFontMetricsF titleMetrics(Palette::font(TitleSize, QFont::Medium));
    const QFontMetricsF subtitleMetrics(Palette::font(SubtitleSize));
    const qreal left = content.left() + IconFrame + Spacing;
    const qreal total = titleMetrics.height() + TextSpacing + subtitleMetrics.height();
    const qreal top = content.center().y() - total / 2.0;

    TextLayout layout;
    const qreal markLeft = content.right() - MarkSize;
    layout.mark = QRectF(markLeft, top + titleMetrics.height() / 2.0 - MarkSize / 2.0, MarkSize, MarkSize);
    // While any selection or hover progress remains, the title stops Spacing before the mark.
    // Example on a 264-wide row: left is 68 and markLeft is 220, so the title is 136 wide and the
    // subtitle 168 wide.
    const bool marked = m_selection > 0.001 || m_hover > 0.001;
    const qreal titleRight = marked ? markLeft - Spacing : content.right();
    layout.title = QRectF(left, top, std::max<qreal>(0, titleRight - left), titleMetrics.height());
    layout.subtitle = QRectF(left, top + titleMetrics.height() + TextSpacing,
                             std::max<qreal>(0, content.right() - left), subtitleMetrics.height());
    // The texts are elided on every layout, so shownTitle follows the current state: the title is
    // shorter while a mark shows.
    layout.titleText = elidedAtBoundary(MenuItems::title(m_item), titleMetrics, layout.title.width());
    layout.subtitleText = elidedAtBoundary(MenuItems::subtitle(m_item), subtitleMetrics, layout.subtitle.width());
    return layout;
}

QString MenuItemRow::shownTitle() const
{
    return textLayout().titleText;
}

QString MenuItemRow::shownSubtitle() const
{
    return textLayout().subtitleText;
}

void MenuItemRow::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void MenuItemRow::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

bool MenuItemRow::hitButton(const QPoint& pos) const
{
    // Presses in the margins around the label do not count as presses of the row.
    return labelRect().contains(pos);
}

void MenuItemRow::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // A new language makes the sidebar anew (LanguageChangeListener); a new font resizes the row.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

void MenuItemRow::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    refresh();
}

void MenuItemRow::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    refresh();
}

} // namespace muralis
