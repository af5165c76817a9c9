/*
 * Draws a row of segments of which one is chosen, and picks one by pointer or keyboard. The picker
 * paints everything and decides clicks itself; for each title it also places an invisible,
 * auto-exclusive radio button over the segment, so that Tab, the arrow keys, Space and a screen
 * reader work. Segment geometry is computed afresh from the width and font on each call, so
 * resize, font and direction changes only re-place the buttons. choose emits currentIndexChanged;
 * setCurrentIndex changes the same state without it.
 */
#include "screens/settings/SegmentedPicker.h"

#include "kit/AccessibleRole.h"
#include "kit/FocusRing.h"
#include "kit/Painting.h"
#include "kit/Palette.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace muralis {

namespace {

// One segment for the keyboard and a screen reader: a radio button over the
// segment's place that paints nothing (the picker paints the row) and leaves the
// pointer to the picker. Tab stops on the checked one (Qt's rule for a group of
// which one is chosen).
class SegmentButton final : public QAbstractButton {
public:
    SegmentButton(const QString& title, std::function<void(int step)> step, QWidget* parent)
        : QAbstractButton(parent)
        , m_step(std::move(step))
    {
        setText(title);
        // Mouse events pass through to the picker underneath, which decides a click from its press
        // and release.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::TabFocus);
        setCheckable(true);
        // Auto-exclusive: checking one segment unchecks its siblings, which all share the picker
        // as parent.
        setAutoExclusive(true);
        AccessibleRole::setButton(this, QAccessible::RadioButton);
        FocusRing::setShape(this, {}, SegmentedPicker::CornerRadius - SegmentedPicker::Inset);
    }

protected:
    // Empty on purpose: the picker draws the title, the highlight and the separators.
    void paintEvent(QPaintEvent*) override {}
    // The picker chooses on a click and checks the segment then.
    void nextCheckState() override {}
    void keyPressEvent(QKeyEvent* event) override
    {
        // In a right-to-left layout Right steps back and Left forward, so each arrow follows the
        // screen; Up and Down are never mirrored.
        const bool mirrored = isRightToLeft();
        switch (event->key()) {
        case Qt::Key_Right:
            m_step(mirrored ? -1 : 1);
            break;
        case Qt::Key_Left:
            m_step(mirrored ? 1 : -1);
            break;
        case Qt::Key_Down:
            m_step(1);
            break;
        case Qt::Key_Up:
            m_step(-1);
            break;
        default:
            // Other keys go to the base class, where Space clicks the button and the connected
            // clicked handler chooses it.
            QAbstractButton::keyPressEvent(event);
            return;
        }
        event->accept();
    }

private:
    std::function<void(int)> m_step;
};

} // namespace

// An out-of-range start is clamped: with 3 titles an index of 5 becomes 2 and -1 becomes 0; no
// titles give -1, no segment chosen.
SegmentedPicker::SegmentedPicker(const QStringList& titles, int currentIndex, QWidget* parent)
    : QWidget(parent)
    , m_titles(titles)
    , m_current(titles.isEmpty() ? -1 : std::clamp(currentIndex, 0, int(titles.size()) - 1))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(Palette::font(TextSize));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    AccessibleRole::set(this, QAccessible::Grouping);
    for (int i = 0; i < m_titles.size(); ++i) {
        auto* segment = new SegmentButton(
            m_titles.at(i), [this](int step) { chooseBeside(step); }, this);
        segment->setObjectName(QStringLiteral("segment_%1").arg(i));
        connect(segment, &QAbstractButton::clicked, this, [this, i] { choose(i); });
        m_segments.append(segment);
    }
    if (m_current >= 0)
        m_segments.at(m_current)->setChecked(true);
    updateTabStop();
}

void SegmentedPicker::updateTabStop()
{
    // Tab stops on the chosen segment only; the arrows reach the others.
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments.at(i)->setFocusPolicy(i == m_current ? Qt::TabFocus : Qt::NoFocus);
}

QAbstractButton* SegmentedPicker::segmentButton(int index) const
{
    return index >= 0 && index < m_segments.size() ? m_segments.at(index) : nullptr;
}

void SegmentedPicker::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_titles.size() || index == m_current)
        return;
    m_current = index;
    m_segments.at(index)->setChecked(true);
    updateTabStop();
    update();
}

void SegmentedPicker::chooseBeside(int step)
{
    const int count = int(m_titles.size());
    if (count == 0)
        return;
    // Wraps both ways, the double modulo keeping the result non-negative: current 0, step -1,
    // count 3 gives ((-1 % 3) + 3) % 3 = 2. With nothing chosen the step starts from 0.
    const int index = ((std::max(m_current, 0) + step) % count + count) % count;
    choose(index);
    // Focus follows the choice, and its reason tells which way the move went.
    m_segments.at(index)->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

void SegmentedPicker::placeSegments()
{
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments.at(i)->setGeometry(segmentRect(i));
}

void SegmentedPicker::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The segments are re-placed after every resize, since their edges depend on the width.
    placeSegments();
}

void SegmentedPicker::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Title widths depend on the font, so the segments are re-placed when it changes, and on a
    // change of direction as well.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        placeSegments();
}

QSize SegmentedPicker::sizeHint() const
{
    const QFontMetrics fm(font());
    int widest = 0;
    for (const QString& title : m_titles)
        widest = std::max(widest, fm.horizontalAdvance(title));
    // Room for every segment as wide as the widest title: 3 titles with the widest 60 give 3 × (60
    // + 2 × SegmentPaddingX) + 2 × Inset.
    return {int(m_titles.size()) * (widest + 2 * SegmentPaddingX) + 2 * Inset, Height};
}

QSize SegmentedPicker::minimumSizeHint() const
{
    // The same as sizeHint, so a layout keeps room for every full title while it can.
    return sizeHint();
}

QList<qreal> SegmentedPicker::segmentEdges() const
{
    // Example with needs 80, 60 and 100 (total 240): inner 300 gives three 100s; inner 260 gives
    // each its need plus 6.67; inner 200 gives 66.7, 50 and 83.3.
    const qreal inner = width() - 2 * Inset;
    const int count = int(m_titles.size());
    QList<qreal> needs;
    qreal total = 0;
    qreal widest = 0;
    const QFontMetricsF metrics(font());
    for (const QString& title : m_titles) {
        const qreal need = metrics.horizontalAdvance(title) + 2 * SegmentPaddingX;
        needs.append(need);
        total += need;
        widest = std::max(widest, need);
    }
    QList<qreal> widths;
    if (widest * count <= inner) {
        // Equal segments across the whole width, as long as the widest title fits.
        widths.fill(inner / count, count);
    } else if (total <= inner) {
        // Each segment its title's width, and an equal share of what is left over.
        const qreal extra = (inner - total) / count;
        for (qreal need : std::as_const(needs))
            widths.append(need + extra);
    } else {
        // Too little room for every title: shared out by need, each title elided.
        for (qreal need : std::as_const(needs))
            widths.append(inner * need / total);
    }
    QList<qreal> edges;
    // The edges are running right-hand x values from the inset, so segment i spans from edge i-1
    // to edge i.
    qreal right = Inset;
    for (qreal w : std::as_const(widths)) {
        right += w;
        edges.append(right);
    }
    return edges;
}

QRect SegmentedPicker::segmentRect(int index) const
{
    if (index < 0 || index >= m_titles.size())
        return {};
    const QList<qreal> edges = segmentEdges();
    // Both sides come from the same rounded edges, so neighbouring segments touch with no gap or
    // overlap.
    const int left = index == 0 ? Inset : qRound(edges.at(index - 1));
    const int right = qRound(edges.at(index));
    return QRect(left, Inset, right - left, height() - 2 * Inset);
}

QString SegmentedPicker::shownTitle(int index) const
{
    if (index < 0 || index >= m_titles.size())
        return {};
    const QFontMetricsF metrics(font());
    // The padding shrinks before the title is cut.
    const qreal room = std::max<qreal>(0, segmentRect(index).width() - 2 * MinimumPaddingX);
    return metrics.elidedText(m_titles.at(index), Qt::ElideRight, room);
}

// Returns -1 for a point in the inset margin or outside every segment.
int SegmentedPicker::segmentAt(const QPoint& point) const
{
    for (int i = 0; i < m_titles.size(); ++i)
        if (segmentRect(i).contains(point))
            return i;
    return -1;
}

void SegmentedPicker::choose(int index)
{
    // Choosing the current segment again returns early, so currentIndexChanged fires only on a
    // real change.
    if (index < 0 || index >= m_titles.size() || index == m_current)
        return;
    m_current = index;
    m_segments.at(index)->setChecked(true);
    updateTabStop();
    update();
    emit currentIndexChanged(index);
}

void SegmentedPicker::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // The pressed segment is only marked here, for its dimmed title; the choice waits for the
        // release.
        m_pressed = segmentAt(event->position().toPoint());
        update();
    }
    QWidget::mousePressEvent(event);
}

void SegmentedPicker::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int released = segmentAt(event->position().toPoint());
        // The press is cleared whatever happens, and only a release over the pressed segment
        // chooses: press on 1 and release on 2 changes nothing.
        const int pressed = std::exchange(m_pressed, -1);
        update();
        if (released >= 0 && released == pressed)
            choose(released);
    }
    QWidget::mouseReleaseEvent(event);
}

void SegmentedPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF trough = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The trough is inset by half a pixel so that its edge lands on pixel centres.
    painter.fillPath(Painting::roundedRect(trough, CornerRadius), Palette::withOpacity(Palette::gray(), 0.16));

    // Thin separators between segments that are not beside the chosen one.
    painter.setPen(QPen(Palette::withOpacity(Palette::gray(), 0.35), 1));
    for (int i = 1; i < m_titles.size(); ++i) {
        // No line is drawn beside the chosen segment, since its white highlight already sets it
        // apart.
        if (i == m_current || i - 1 == m_current)
            continue;
        const qreal x = segmentRect(i).left() + 0.5;
        painter.drawLine(QPointF(x, height() * 0.28), QPointF(x, height() * 0.72));
    }

    if (m_current >= 0) {
        const QRectF chosen = QRectF(segmentRect(m_current));
        // The shadow is painted before the white fill, so only its part outside the highlight
        // shows.
        Painting::paintShadow(painter, chosen, CornerRadius - Inset, QColor(0, 0, 0, 40), 3, {0, 1});
        painter.fillPath(Painting::roundedRect(chosen, CornerRadius - Inset), Qt::white);
    }
    painter.setFont(font());
    for (int i = 0; i < m_titles.size(); ++i) {
        QColor color = Palette::primaryLabel();
        // A pressed segment that is not the chosen one dims its title as press feedback; a
        // disabled picker dims every title.
        if (i == m_pressed && i != m_current)
            color = Palette::secondaryLabel();
        if (!isEnabled())
            color = Palette::secondaryLabel();
        painter.setPen(color);
        painter.drawText(segmentRect(i), Qt::AlignCenter, shownTitle(i));
    }
}

} // namespace muralis
