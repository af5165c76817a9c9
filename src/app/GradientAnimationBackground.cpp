/*
 * Paints a five-colour gradient from a colour table built once, computing the pixels only for the
 * areas being painted, and moves its direction in timed glides. Showing the widget calls
 * startAnimation, which after StartDelayMs calls startTimer; scheduleTick then re-arms itself
 * every IntervalMs, and each tick runs randomizePoints. randomizePoints starts the frame timer,
 * whose advanceMove eases the current points toward the new anchors and calls showFrame. showFrame
 * repaints only the area outside the panels, and moves the panels' backdrop points only when the
 * sampled colour change is large enough and enough time has passed. A static list of live
 * backgrounds and one static connection let followDesktop stop or restart every background at
 * once.
 */
#include "app/GradientAnimationBackground.h"
#include "platform/MotionPreference.h"

#include "kit/Motion.h"
#include "kit/Palette.h"

#include <QHideEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

namespace muralis {

namespace {

const QColor kBase(0xF5, 0xF5, 0xF7); // the window's plain light background
// Number of colour steps: a position from 0 to 1 maps to an index from 0 to 1023.
constexpr int kTableSize = 1024;
// The grid of points where the backdrop's change is measured.
constexpr int kSamplesX = 24;
constexpr int kSamplesY = 16;

// The gradient's colours from start to end, laid over the light background.
const std::array<QRgb, kTableSize>& colourTable()
{
    // Built on the first call only; the static local's initialisation runs once.
    static const std::array<QRgb, kTableSize> table = [] {
        const QList<QColor> stops{Palette::blue(), Palette::purple(), Palette::pink(), Palette::orange(),
                                  Palette::cyan()};
        std::array<QRgb, kTableSize> colours{};
        const double o = GradientAnimationBackground::ColourOpacity;
        for (int i = 0; i < kTableSize; ++i) {
            // With five stops, t runs from 0 to 4 over the stop segments: i = 512 gives about
            // 2.002, so k = 2 and f ≈ 0.002, just past pink toward orange.
            const double t = double(i) / (kTableSize - 1) * (stops.size() - 1);
            // The clamp keeps the last entry (t = 4) in segment 3 with f = 1, so stops.at(k + 1)
            // stays in range.
            const int k = std::min(int(t), int(stops.size()) - 2);
            const double f = t - k;
            const QColor& a = stops.at(k);
            const QColor& b = stops.at(k + 1);
            // Blends the interpolated stop colour over the base at opacity o: a base of 245 and a
            // stop value of 0 at o = 0.25 give 183.75, rounded to 184.
            const auto mix
                = [&](int base, int x, int y) { return int(std::lround(base * (1 - o) + (x + (y - x) * f) * o)); };
            colours[i] = qRgb(mix(kBase.red(), a.red(), b.red()), mix(kBase.green(), a.green(), b.green()),
                              mix(kBase.blue(), a.blue(), b.blue()));
        }
        return colours;
    }();
    return table;
}

// Where a unit point lies along the gradient, 0 at its start, 1 at its end.
double positionOf(QPointF p, QPointF start, QPointF end)
{
    const QPointF d = end - start;
    // This is the squared length, so dividing the dot product by it gives 0 at start and 1 at end.
    const double length = d.x() * d.x() + d.y() * d.y();
    if (length <= 0)
        return 1.0; // start and end equal: the gradient collapses to its last colour
    // Points past either end take that end's colour.
    return std::clamp(((p.x() - start.x()) * d.x() + (p.y() - start.y()) * d.y()) / length, 0.0, 1.0);
}

// The backgrounds that live now: a change of the desktop's setting reaches each.
QList<GradientAnimationBackground*>& liveBackgrounds()
{
    // Holds raw pointers: the constructor adds each widget and the destructor removes it, so only
    // living widgets are listed.
    static QList<GradientAnimationBackground*> backgrounds;
    return backgrounds;
}

QMetaObject::Connection& desktopFollowed()
{
    static QMetaObject::Connection connection;
    return connection;
}

} // namespace

GradientAnimationBackground::GradientAnimationBackground(Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_scheduler(scheduler)
{
    // paintEvent covers every pixel it is given, so Qt need not clear the area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_frameTimer.setInterval(FrameIntervalMs);
    m_frameTimer.setTimerType(Qt::CoarseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, &GradientAnimationBackground::advanceMove);
    // Registers this widget so a later change of the desktop setting reaches it.
    liveBackgrounds().append(this);
}

GradientAnimationBackground::~GradientAnimationBackground()
{
    liveBackgrounds().removeOne(this);
}

const QList<QPointF>& GradientAnimationBackground::gradientPoints()
{
    static const QList<QPointF> points{
        {0, 0}, {0.5, 0}, {1, 0}, {0, 0.5}, {0.5, 0.5}, {1, 0.5}, {0, 1}, {0.5, 1}, {1, 1},
    };
    return points;
}

void GradientAnimationBackground::followDesktop(const MotionPreference& preference)
{
    Motion::setReduced(preference.reducesMotion());
    // Drops the earlier connection so only the last preference given is followed.
    QObject::disconnect(desktopFollowed());
    // The connection goes with the preference.
    desktopFollowed()
        = connect(&preference, &MotionPreference::reducesMotionChanged, &preference, [preference = &preference] {
              const bool reduced = preference->reducesMotion();
              if (reduced == Motion::isReduced())
                  return;
              Motion::setReduced(reduced);
              // Those on screen stop where they are, or drift again half a second from now.
              for (GradientAnimationBackground* background : std::as_const(liveBackgrounds())) {
                  if (reduced)
                      background->stopAnimation();
                  else if (background->isVisible())
                      background->startAnimation();
              }
          });
}

void GradientAnimationBackground::startAnimation()
{
    // The desktop asks for less animation: the colours stay where they are.
    if (Motion::isReduced())
        return;
    // Guards against a second start, including during the delay before the timer begins.
    if (m_timerRunning || m_startPending)
        return;
    // Set on the first real request, even when the widget leaves the screen before the delay ends.
    m_initialized = true;
    m_startPending = true;
    QPointer<GradientAnimationBackground> self(this);
    // Holding the handle lets stopAnimation cancel the delayed start; the lambda checks `self` in
    // case the widget is gone.
    m_pending = m_scheduler.runLater(std::chrono::milliseconds(StartDelayMs), this, [self] {
        if (!self)
            return;
        self->m_startPending = false;
        // Not started when the view has left the screen in the meantime.
        if (self->isVisible())
            self->startTimer();
    });
}

void GradientAnimationBackground::startTimer()
{
    // Set before the first tick is scheduled, because the tick's lambda checks it.
    m_timerRunning = true;
    scheduleTick();
    // The first glide begins at once; the next one follows IntervalMs later.
    randomizePoints();
}

void GradientAnimationBackground::scheduleTick()
{
    // Each tick re-arms itself before moving, so a glide begins every IntervalMs until
    // stopAnimation cancels the handle and clears the flag.
    m_pending = m_scheduler.runLater(std::chrono::milliseconds(IntervalMs), this, [this] {
        if (!m_timerRunning)
            return;
        scheduleTick();
        randomizePoints();
    });
}

void GradientAnimationBackground::stopAnimation()
{
    // Cancels whichever task is waiting, whether the delayed start or the next tick.
    m_pending.cancel();
    m_pending = {};
    m_startPending = false;
    m_timerRunning = false;
    // A glide under way halts where it is and goes on from there next time.
    m_frameTimer.stop();
}

void GradientAnimationBackground::addPanel(QWidget* panel)
{
    // Kept as a QPointer, so a deleted panel turns null and is skipped when painting.
    m_panels.append(panel);
}

void GradientAnimationBackground::randomizePoints()
{
    const QList<QPointF>& points = gradientPoints();
    auto* random = QRandomGenerator::global();
    // A new glide starts from the current points, even if the last glide stopped midway.
    m_fromStart = m_start;
    m_fromEnd = m_end;
    // Both anchors are drawn from the nine grid points and may coincide; the gradient then becomes
    // its last colour.
    m_toStart = points.at(int(random->bounded(quint32(points.size()))));
    m_toEnd = points.at(int(random->bounded(quint32(points.size()))));
    // Without motion the points jump to the new anchors and the frame counts as final.
    if (!Motion::isEnabled()) {
        m_start = m_toStart;
        m_end = m_toEnd;
        showFrame(true);
        return;
    }
    // The drift is slow: a coarse frame timer keeps it smooth without waking the
    // program sixty times a second.
    m_moveClock.start();
    m_frameTimer.start();
}

void GradientAnimationBackground::advanceMove()
{
    // Elapsed time as a share of MoveDurationMs, capped at 1: 7.5 s gives 0.5 before easing.
    const double progress = std::min(1.0, double(m_moveClock.elapsed()) / MoveDurationMs);
    const double t = Motion::easeInOut().valueForProgress(progress);
    m_start = m_fromStart + (m_toStart - m_fromStart) * t;
    m_end = m_fromEnd + (m_toEnd - m_fromEnd) * t;
    if (progress >= 1.0)
        m_frameTimer.stop();
    showFrame(progress >= 1.0);
}

void GradientAnimationBackground::showFrame(bool final)
{
    // Covers only the area outside the visible panels; the panels keep their own backdrop.
    update(exposedRegion());
    // How far the colours beneath the panels are from what they show.
    int moved = 0;
    // The loop runs not at all when the backdrop already equals the current points, leaving moved
    // at 0.
    for (int i = 0; i < kSamplesX && (m_start != m_backdropStart || m_end != m_backdropEnd); ++i) {
        for (int j = 0; j < kSamplesY; ++j) {
            // Samples at the centres of a 24 × 16 grid, 384 points in all.
            const QPointF p((i + 0.5) / kSamplesX, (j + 0.5) / kSamplesY);
            const QRgb now = colourAt(positionOf(p, m_start, m_end));
            const QRgb shown = colourAt(positionOf(p, m_backdropStart, m_backdropEnd));
            moved = std::max({moved, std::abs(qRed(now) - qRed(shown)), std::abs(qGreen(now) - qGreen(shown)),
                              std::abs(qBlue(now) - qBlue(shown))});
        }
    }
    // A largest change of 8 levels, say, gives 8 × 0.5 = 4, which is due once 2 s have passed
    // since the last step. The final frame catches up on any change left.
    const bool due = moved * BackdropVisibleShare >= BackdropStepLevels
        && (!m_sinceBackdrop.isValid() || m_sinceBackdrop.elapsed() >= BackdropMinIntervalMs);
    if (!due && !(final && moved > 0))
        return;
    m_backdropStart = m_start;
    m_backdropEnd = m_end;
    m_sinceBackdrop.start();
    for (const QPointer<QWidget>& panel : std::as_const(m_panels)) {
        if (panel)
            panel->update();
    }
    emit backdropChanged();
}

QRegion GradientAnimationBackground::exposedRegion() const
{
    // Each panel's rectangle is brought into this widget's coordinates through the shared window.
    QRegion region(rect());
    for (const QPointer<QWidget>& panel : m_panels) {
        if (panel && panel->isVisible())
            region -= QRect(panel->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0)), panel->size());
    }
    return region;
}

QRgb GradientAnimationBackground::colourAt(double t)
{
    // Rounds to the nearest entry: t = 0.5 gives 511.5, which rounds to 512.
    const int index = int(std::lround(std::clamp(t, 0.0, 1.0) * (kTableSize - 1)));
    return colourTable()[size_t(index)];
}

QImage GradientAnimationBackground::renderGradient(QSize canvas, const QRect& area, QPointF start, QPointF end)
{
    // The RGB32 format takes the table's QRgb values written straight into the scan lines.
    QImage image(area.size(), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const std::array<QRgb, kTableSize>& table = colourTable();
    // Unit points are scaled to the canvas's device pixels.
    const QPointF a(start.x() * canvas.width(), start.y() * canvas.height());
    const QPointF d = QPointF(end.x() * canvas.width(), end.y() * canvas.height()) - a;
    const double length = d.x() * d.x() + d.y() * d.y();
    if (length <= 0) {
        // Start and end are the same point: one colour, matching positionOf.
        image.fill(table.back());
        return image;
    }
    // Along a row the position grows by the same step from pixel to pixel.
    const double step = d.x() / length * (kTableSize - 1);
    for (int y = 0; y < area.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Measured at pixel centres (+0.5), offset by where `area` lies within the canvas.
        double t = ((area.left() + 0.5 - a.x()) * d.x() + (area.top() + y + 0.5 - a.y()) * d.y()) / length
            * (kTableSize - 1);
        for (int x = 0; x < area.width(); ++x, t += step)
            line[x] = table[size_t(std::clamp(int(t + 0.5), 0, kTableSize - 1))];
    }
    return image;
}

void GradientAnimationBackground::paintPoints(QPainter& painter, const QRectF& bounds, QPointF start, QPointF end,
                                              const QPainterPath* shape) const
{
    // Only the part that will be seen is computed.
    QRectF wanted = bounds;
    if (shape)
        wanted &= shape->boundingRect();
    const QRectF clip = painter.clipBoundingRect();
    if (painter.hasClipping() && !clip.isEmpty())
        wanted &= clip;
    if (wanted.isEmpty())
        return;
    // Renders in device pixels so the image is sharp on high-density screens.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize canvas = (bounds.size() * dpr).toSize();
    // The wanted part in device pixels relative to the canvas, widened to whole pixels and kept
    // inside the canvas.
    const QRect area = QRectF((wanted.topLeft() - bounds.topLeft()) * dpr, wanted.size() * dpr)
                           .toAlignedRect()
                           .intersected(QRect(QPoint(0, 0), canvas));
    QImage image = renderGradient(canvas, area, start, end);
    image.setDevicePixelRatio(dpr);
    painter.save();
    if (shape)
        painter.setClipPath(*shape, Qt::IntersectClip);
    // The image's device-pixel offset is turned back into logical units.
    painter.drawImage(bounds.topLeft() + QPointF(area.topLeft()) / dpr, image);
    painter.restore();
}

void GradientAnimationBackground::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Paints each rectangle of the region on its own, so only those pixels are computed.
    for (const QRect& area : event->region()) {
        painter.setClipRect(area);
        paintPoints(painter, QRectF(rect()), m_start, m_end, nullptr);
    }
}

void GradientAnimationBackground::paintBackdrop(QPainter& painter, const QWidget* widget, const QRect& area,
                                                const QPainterPath* shape) const
{
    // The widget's offset from this background, measured through the window, puts the gradient
    // where it lies beneath the widget.
    const QPoint offset = widget->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0));
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    // Uses the backdrop points, not the current ones, so panels change only in steps.
    paintPoints(painter, QRectF(QPointF(-offset), QSizeF(size())), m_backdropStart, m_backdropEnd, shape);
    painter.restore();
}

void GradientAnimationBackground::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Every showing asks for a new start after the delay.
    startAnimation();
}

void GradientAnimationBackground::hideEvent(QHideEvent* event)
{
    // A minimised window has not left the screen for good; only a real hide stops the drift.
    if (!event->spontaneous())
        stopAnimation();
    QWidget::hideEvent(event);
}

} // namespace muralis
