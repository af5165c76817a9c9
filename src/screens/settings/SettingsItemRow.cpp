/*
 * Builds and paints one settings card. It lays out a check mark, a title over a description of at
 * most two lines, a padded separator and a control column. Hovering drives m_hover through a
 * spring animation. Each step of that animation repaints the backdrop, which is painted either by
 * this widget inside its own bounds or by a host ancestor that calls paintBackdrop with room for
 * the shadows. matches() filters cards by comparing text run through foldedForSearch, and a
 * content widget can opt out through OfferedProperty.
 */
#include "screens/settings/SettingsItemRow.h"

#include "kit/ClampedLabel.h"
#include "kit/Labels.h"
#include "kit/Motion.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolView.h"

#include <QHBoxLayout>
#include <QLabel>

#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace muralis {

namespace {

// Line limit handed to the ClampedLabel of the description.
constexpr int kSubtitleLines = 2;
const QString kCheckSymbol = QStringLiteral("checkmark.circle.fill");

// One shadow layer at full strength: alpha fraction, blur radius and downward offset.
struct Shadow {
    double opacity;
    qreal radius;
    qreal offsetY;
};
// Two resting layers and two hover layers; paintBackdrop weights the first pair by 1−hover and the
// second pair by hover.
constexpr Shadow kRestFirst{0.08, 8, 4};
constexpr Shadow kRestSecond{0.04, 16, 8};
constexpr Shadow kHoverFirst{0.3, 25, 12};
constexpr Shadow kHoverSecond{0.2, 50, 25};

// The weight scales the alpha: kHoverFirst at weight 0.5 gives qRound(255×0.3×0.5) = 38. A zero
// weight draws nothing, so at rest the hover layers cost no painting.
void paintShadow(QPainter& painter, const QRectF& rect, const Shadow& shadow, double weight)
{
    if (weight <= 0.0)
        return;
    Painting::paintShadow(painter, rect, SettingsItemRow::CornerRadius,
                          QColor(0, 0, 0, qRound(255 * shadow.opacity * weight)), shadow.radius, {0, shadow.offsetY});
}

// A thin upright line in the secondary colour.
class Separator final : public QWidget {
public:
    explicit Separator(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(1, SettingsItemRow::SeparatorHeight);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::withOpacity(Palette::secondaryLabel(), 0.2));
    }
};

// The column of the row's control: as wide as it may be (280 after its leading
// padding), down to 200 when the card is narrow, but never narrower than its
// control needs (a long choice in a picker), so the row's title gives way instead.
class ControlColumn final : public QWidget {
public:
    explicit ControlColumn(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        // Maximum lets the layout shrink the column from its hint down to minimumSizeHint, but
        // never widen it.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override
    {
        // The hint is 288 unless the content needs more: a picker whose minimum width is 310 makes
        // it 310.
        return {std::max(SettingsItemRow::ControlMaxWidth + SettingsItemRow::ControlPaddingLeading, contentWidth()),
                QWidget::sizeHint().height()};
    }
    QSize minimumSizeHint() const override
    {
        // The floor is 208, or the content's minimum width if that is larger, so the title column
        // shrinks first.
        return {std::max(SettingsItemRow::ControlMinWidth + SettingsItemRow::ControlPaddingLeading, contentWidth()),
                QWidget::minimumSizeHint().height()};
    }

private:
    // The layout's minimum width includes its ControlPaddingLeading margin.
    int contentWidth() const { return layout() ? layout()->minimumSize().width() : 0; }
};

} // namespace

SettingsItemRow::SettingsItemRow(const SettingsItem& item, QWidget* parent)
    : QWidget(parent)
    , m_title(item.title)
    , m_subtitle(item.subtitle)
    , m_content(item.content)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    // Expanding horizontally so the card fills its column's width.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(PaddingX, PaddingY, PaddingX, PaddingY);
    row->setSpacing(Spacing);

    auto* icon = new SymbolView(kCheckSymbol, IconSize, Palette::green(), this);
    icon->setFixedSize(IconSize, IconSize);
    row->addWidget(icon, 0, Qt::AlignVCenter);

    // The texts sit in the middle of the card's height, whatever the control's height.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(TextSpacing);
    texts->setContentsMargins(0, 0, 0, 0);
    m_titleLabel = makePlainLabel(m_title, Palette::font(TitleSize, QFont::DemiBold), Palette::primaryLabel(), this);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setObjectName(QStringLiteral("settingsCardTitle"));
    // Created empty; its text is set by updateSubtitleText at the end of the constructor.
    auto* subtitle = new ClampedLabel(QString(), Palette::font(SubtitleSize), Palette::secondaryLabel(), kSubtitleLines,
                                      Qt::AlignLeft, this);
    subtitle->setObjectName(QStringLiteral("settingsCardSubtitle"));
    m_subtitleView = subtitle;
    // Equal stretches above and below the texts centre them vertically.
    texts->addStretch(1);
    texts->addWidget(m_titleLabel);
    texts->addWidget(subtitle);
    texts->addStretch(1);
    // Stretch 1 gives all spare width to the texts, while the control column keeps its hint.
    row->addLayout(texts, 1);

    auto* separatorBox = new QWidget(this);
    separatorBox->setAttribute(Qt::WA_TranslucentBackground);
    auto* separatorPadding = new QHBoxLayout(separatorBox);
    // 8 on each side makes the separator take 17 pixels of width.
    separatorPadding->setContentsMargins(SeparatorPaddingX, 0, SeparatorPaddingX, 0);
    separatorPadding->addWidget(new Separator(separatorBox));
    row->addWidget(separatorBox, 0, Qt::AlignVCenter);

    // The control column: 200 to 280 wide, after 8 of leading padding.
    auto* control = new ControlColumn(this);
    control->setObjectName(QStringLiteral("settingsCardControl"));
    auto* column = new QVBoxLayout(control);
    column->setContentsMargins(ControlPaddingLeading, 0, 0, 0);
    if (m_content) {
        // Reparented into the column, which is a child of the card, so the content lives as long
        // as the card.
        m_content->setParent(control);
        column->addWidget(m_content, 0, Qt::AlignVCenter);
    }
    row->addWidget(control, 0, Qt::AlignVCenter);
    updateSubtitleText();
}

void SettingsItemRow::setSubtitle(const QString& subtitle)
{
    // An unchanged text leaves the label untouched.
    if (subtitle == m_subtitle)
        return;
    m_subtitle = subtitle;
    updateSubtitleText();
}

void SettingsItemRow::updateSubtitleText()
{
    m_subtitleView->setText(m_subtitle);
}

QStringList SettingsItemRow::shownSubtitleLines() const
{
    return m_subtitleView->shownLines();
}

QString SettingsItemRow::foldedForSearch(const QString& text)
{
    // Decomposed, "é" is "e" and a combining accent: the accents of the Latin, Greek
    // and Cyrillic letters are dropped. Marks of other scripts (the vowel signs of
    // Hindi or Thai) are letters there and stay.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const char16_t u = c.unicode();
        // The Combining Diacritical Marks block.
        if (u >= 0x0300 && u <= 0x036F)
            continue;
        // Letters with a stroke have no decomposition.
        switch (u) {
        case u'ł':
            folded += u'l';
            continue;
        case u'Ł':
            folded += u'l';
            continue;
        case u'đ':
        case u'Đ':
            folded += u'd';
            continue;
        case u'ø':
        case u'Ø':
            folded += u'o';
            continue;
        // Dotless ı becomes i, so a search for "i" finds it.
        case u'ı':
            folded += u'i';
            continue;
        default:
            break;
        }
        folded += c;
    }
    // Case folding comes last, so the letters mapped above are folded too.
    return folded.toCaseFolded();
}

bool SettingsItemRow::matches(const QString& text) const
{
    // A missing property means no opinion; only an explicit false hides the row, and it does so
    // even for an empty search.
    const QVariant offered = m_content ? m_content->property(OfferedProperty) : QVariant();
    if (offered.isValid() && !offered.toBool())
        return false;
    // Surrounding spaces are ignored: "  cle " searches for "cle", and a search of only spaces
    // matches everything.
    const QString needle = foldedForSearch(text.trimmed());
    if (needle.isEmpty())
        return true;
    return foldedForSearch(m_title).contains(needle) || foldedForSearch(m_subtitle).contains(needle);
}

void SettingsItemRow::setHovered(bool hovered)
{
    // A repeated state would otherwise restart the spring.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // Animates from the current m_hover, so reversing halfway carries on from where the card is;
    // each step stores the value and repaints the backdrop.
    Motion::animate(this, m_animation, m_hover, hovered ? 1.0 : 0.0, Motion::springDurationMs(HoverResponse),
                    Motion::spring(HoverDamping), [this](double value) {
                        m_hover = value;
                        repaintBackdrop();
                    });
}

void SettingsItemRow::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void SettingsItemRow::leaveEvent(QEvent* event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void SettingsItemRow::setBackdropHost(QWidget* host)
{
    m_backdropHost = host;
    // With a host set, paintEvent stops painting, so the card's own area is repainted once.
    update();
}

void SettingsItemRow::repaintBackdrop()
{
    if (!m_backdropHost) {
        update();
        return;
    }
    // The widest shadow's margin plus 2, because the shadows spread past the card's own rectangle.
    const qreal reach = Painting::shadowMargin(kHoverSecond.radius, {0, kHoverSecond.offsetY}) + 2;
    // mapTo requires the host to be an ancestor of this card.
    const QRect card(mapTo(m_backdropHost, QPoint(0, 0)), size());
    m_backdropHost->update(card.adjusted(-int(reach), -int(reach), int(reach), int(reach)));
}

void SettingsItemRow::paintBackdrop(QPainter& painter, const QRectF& cardRect) const
{
    const double h = m_hover;
    // At full hover a 600 by 100 card is drawn 612 by 102 about the same centre.
    const qreal scale = 1.0 + (HoverScale - 1.0) * h;
    const QPointF centre = cardRect.center();
    const QSizeF size = cardRect.size() * scale;
    const QRectF r(centre - QPointF(size.width() / 2.0, size.height() / 2.0), size);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The resting and the hovered shadows cross-fade, so each is drawn from a cached image.
    const double rest = std::clamp(1.0 - h, 0.0, 1.0);
    const double lift = std::clamp(h, 0.0, 1.0);
    paintShadow(painter, r, kRestFirst, rest);
    paintShadow(painter, r, kRestSecond, rest);
    paintShadow(painter, r, kHoverFirst, lift);
    paintShadow(painter, r, kHoverSecond, lift);

    const QPainterPath shape = Painting::roundedRect(r, CornerRadius);
    painter.fillPath(shape, materialColor(Material::UltraThin));
    // The border thickens from 1 to 2.5 and is inset by half its width, so the stroke stays inside
    // the shape; the radius shrinks by the same amount to stay concentric.
    const qreal borderWidth = 1.0 + 1.5 * h;
    const QColor border = Palette::withOpacity(Palette::secondaryLabel(), 0.15 + 0.35 * h);
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = borderWidth / 2.0;
    painter.drawPath(Painting::roundedRect(r.adjusted(inset, inset, -inset, -inset), CornerRadius - inset));
    painter.restore();
}

void SettingsItemRow::paintEvent(QPaintEvent*)
{
    // The host paints the backdrop through paintBackdrop, so the card draws nothing itself.
    if (m_backdropHost)
        return;
    QPainter painter(this);
    // Alone, the card keeps its background inside its bounds.
    const qreal m = Painting::shadowMargin(kRestSecond.radius, {0, kRestSecond.offsetY});
    paintBackdrop(painter, QRectF(rect()).adjusted(m, m / 2, -m, -m));
}

} // namespace muralis
