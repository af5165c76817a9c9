/*
 * Builds the settings search box, a magnifying-glass symbol and a frameless, transparent QLineEdit
 * in a padded row, and re-emits the line edit's text changes as its own textChanged. An event
 * filter on the line edit follows focus in and out and handles Escape. Each focus change recolours
 * the symbol and springs m_focus toward 1 or 0. paintBackdrop draws shadows, fill and border
 * scaled by m_focus; once a backdrop host is set, the host calls it, paintEvent draws nothing and
 * repaints go to the host's area around the box.
 */
#include "screens/settings/SettingsSearchField.h"

#include "core/LocalizationManager.h"
#include "kit/Motion.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace muralis {

namespace {
// Spring settings for the focus animation: the response sets its duration through
// Motion::springDurationMs, the damping shapes its curve.
constexpr double kResponse = 0.15;
constexpr double kDamping = 0.7;
constexpr qreal kReach = 30; // how far the focused shadows reach beyond the box
} // namespace

SettingsSearchField::SettingsSearchField(const QString& placeholder, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsSearchField"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(PaddingX, PaddingY, PaddingX, PaddingY);
    row->setSpacing(8);
    m_icon = new SymbolView(QStringLiteral("magnifyingglass"), IconSize, Palette::secondaryLabel(), this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("settingsSearch"));
    m_field->setPlaceholderText(placeholder);
    m_field->setAccessibleName(placeholder);
    m_field->setFont(Palette::font(TextSize));
    m_field->setFrame(false);
    // Enabled before the loop below, which finds the clear button among the line edit's
    // QToolButton children.
    m_field->setClearButtonEnabled(true);
    // The field's clear button, while it shows, is a stop of Tab with a name.
    for (QToolButton* clear : m_field->findChildren<QToolButton*>()) {
        clear->setFocusPolicy(Qt::TabFocus);
        clear->setAccessibleName(L(QStringLiteral("clear")));
    }
    // Transparent, so the backdrop painted behind the line edit shows through.
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    Palette::useFieldTextColours(m_field);
    // Installed on the line edit, which is what takes the focus and the key presses.
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1);
    // Forwarded signal to signal, with no handling of its own.
    connect(m_field, &QLineEdit::textChanged, this, &SettingsSearchField::textChanged);
}

QString SettingsSearchField::text() const
{
    return m_field->text();
}

bool SettingsSearchField::eventFilter(QObject* watched, QEvent* event)
{
    // Only the line edit's events are looked at; everything else goes to the base filter.
    if (watched == m_field) {
        if (event->type() == QEvent::FocusIn)
            setFocused(true);
        else if (event->type() == QEvent::FocusOut)
            setFocused(false);
        // Escape clears what was typed; with nothing typed it is the window's.
        else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
                 && !m_field->text().isEmpty()) {
            // Returning true consumes the Escape; with nothing typed the base filter returns false
            // and the key travels on.
            m_field->clear();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsSearchField::setFocused(bool focused)
{
    // A repeated focus event neither restarts the animation nor recolours the symbol.
    if (focused == m_focused)
        return;
    m_focused = focused;
    m_icon->setColor(focused ? Palette::accent() : Palette::secondaryLabel());
    // The animation starts from the current m_focus, so a change of focus midway turns back from
    // where it is; each step stores the value and repaints.
    Motion::animate(this, m_animation, m_focus, focused ? 1.0 : 0.0, Motion::springDurationMs(kResponse),
                    Motion::spring(kDamping), [this](double value) {
                        m_focus = value;
                        repaintBackdrop();
                    });
}

void SettingsSearchField::repaintBackdrop()
{
    // With no host the widget paints its own background.
    if (!m_backdropHost) {
        update();
        return;
    }
    // The box in the host's coordinates, widened by kReach on each side; a 300 by 44 field at (24,
    // 0) dirties (-6, -30) to 360 by 104.
    const QRect box(mapTo(m_backdropHost, QPoint(0, 0)), size());
    m_backdropHost->update(box.adjusted(-int(kReach), -int(kReach), int(kReach), int(kReach)));
}

void SettingsSearchField::paintBackdrop(QPainter& painter, const QRectF& rect) const
{
    // Up to 1.2, so a spring overshoot can grow the box a little past its focused size; rest and
    // lift stay within 0 and 1 for the opacities.
    const double f = std::clamp(m_focus, 0.0, 1.2);
    // At f = 1 the scale is 1.01, so a 300 wide box grows to 303, 1.5 on each side since it stays
    // centred.
    const qreal scale = 1.0 + (FocusScale - 1.0) * f;
    const QSizeF size = rect.size() * scale;
    const QRectF r(rect.center() - QPointF(size.width() / 2.0, size.height() / 2.0), size);
    const double rest = std::clamp(1.0 - f, 0.0, 1.0);
    const double lift = std::clamp(f, 0.0, 1.0);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Resting and focused shadows cross-fade, so each comes from a cached image.
    Painting::paintShadow(painter, r, CornerRadius, QColor(0, 0, 0, qRound(255 * 0.06 * rest)), 6, {0, 3});
    // The focused drop shadow reaches alpha 51 at full focus, deeper and further down than the
    // resting one.
    Painting::paintShadow(painter, r, CornerRadius, QColor(0, 0, 0, qRound(255 * 0.2 * lift)), 15, {0, 8});
    Painting::paintShadow(painter, r, CornerRadius, Palette::withOpacity(Palette::accent(), 0.3 * lift), 12, {0, 0});
    const QPainterPath shape = Painting::roundedRect(r, CornerRadius);
    // The fill comes after the shadows so it covers their part under the box.
    painter.fillPath(shape, materialColor(Material::UltraThin));
    // The border runs from 1 at rest to 2.5 when focused.
    const qreal width = 1.0 + 1.5 * lift;
    painter.setPen(QPen(Palette::withOpacity(Palette::secondaryLabel(), 0.2 + 0.3 * lift), width));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen width so the stroke stays inside r; at width 2.5 it moves in 1.25 with
    // a radius of 10.75.
    painter.drawPath(
        Painting::roundedRect(r.adjusted(width / 2, width / 2, -width / 2, -width / 2), CornerRadius - width / 2));
    painter.restore();
}

void SettingsSearchField::paintEvent(QPaintEvent*)
{
    // The host paints this backdrop; painting it here as well would draw it twice.
    if (m_backdropHost)
        return;
    QPainter painter(this);
    // The box sits inside the widget's own bounds, with more room at the bottom, where the shadows
    // fall.
    paintBackdrop(painter, QRectF(rect()).adjusted(2, 2, -2, -4));
}

} // namespace muralis
