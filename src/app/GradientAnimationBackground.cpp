#include "app/GradientAnimationBackground.h"

#include "app/components/Motion.h"
#include "app/components/Palette.h"

#include <QLinearGradient>
#include <QHideEvent>
#include <QPainter>
#include <QRandomGenerator>

#include <chrono>

namespace muralis {

GradientAnimationBackground::GradientAnimationBackground(Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_scheduler(scheduler)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_frameTimer.setInterval(FrameIntervalMs);
    m_frameTimer.setTimerType(Qt::CoarseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, &GradientAnimationBackground::advanceMove);
}

const QList<QPointF>& GradientAnimationBackground::gradientPoints()
{
    static const QList<QPointF> points{
        {0, 0}, {0.5, 0}, {1, 0},
        {0, 0.5}, {0.5, 0.5}, {1, 0.5},
        {0, 1}, {0.5, 1}, {1, 1},
    };
    return points;
}

void GradientAnimationBackground::startAnimation()
{
    if (m_timerRunning || m_startPending)
        return;
    m_initialized = true;
    m_startPending = true;
    QPointer<GradientAnimationBackground> self(this);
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
    m_timerRunning = true;
    scheduleTick();
    randomizePoints();
}

void GradientAnimationBackground::scheduleTick()
{
    m_pending = m_scheduler.runLater(std::chrono::milliseconds(IntervalMs), this, [this] {
        if (!m_timerRunning)
            return;
        scheduleTick();
        randomizePoints();
    });
}

void GradientAnimationBackground::stopAnimation()
{
    m_pending.cancel();
    m_pending = {};
    m_startPending = false;
    m_timerRunning = false;
    // A glide under way halts where it is and goes on from there next time.
    m_frameTimer.stop();
}

void GradientAnimationBackground::randomizePoints()
{
    const QList<QPointF>& points = gradientPoints();
    auto* random = QRandomGenerator::global();
    m_fromStart = m_start;
    m_fromEnd = m_end;
    m_toStart = points.at(int(random->bounded(quint32(points.size()))));
    m_toEnd = points.at(int(random->bounded(quint32(points.size()))));
    if (!Motion::isEnabled()) {
        m_start = m_toStart;
        m_end = m_toEnd;
        update();
        return;
    }
    // The drift is slow: a coarse frame timer keeps it smooth without waking the
    // program sixty times a second.
    m_moveClock.start();
    m_frameTimer.start();
}

void GradientAnimationBackground::advanceMove()
{
    const double progress = std::min(1.0, double(m_moveClock.elapsed()) / MoveDurationMs);
    const double t = Motion::easeInOut().valueForProgress(progress);
    m_start = m_fromStart + (m_toStart - m_fromStart) * t;
    m_end = m_fromEnd + (m_toEnd - m_fromEnd) * t;
    if (progress >= 1.0)
        m_frameTimer.stop();
    update();
}

void GradientAnimationBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintGradient(painter, QRectF(rect()));
}

void GradientAnimationBackground::paintGradient(QPainter& painter, const QRectF& bounds, const QPainterPath* shape) const
{
    auto fill = [&](const QBrush& brush) {
        if (shape)
            painter.fillPath(*shape, brush);
        else
            painter.fillRect(bounds, brush);
    };
    const QPointF a(bounds.left() + m_start.x() * bounds.width(), bounds.top() + m_start.y() * bounds.height());
    const QPointF b(bounds.left() + m_end.x() * bounds.width(), bounds.top() + m_end.y() * bounds.height());
    // The gradient lies over the window's plain light background.
    fill(QColor(0xF5, 0xF5, 0xF7));
    if (a == b) {
        // Start and end drawn equal: the gradient collapses to its last colour.
        fill(Palette::withOpacity(Palette::cyan(), ColourOpacity));
        return;
    }
    QLinearGradient gradient(a, b);
    const QList<QColor> colours{Palette::blue(), Palette::purple(), Palette::pink(), Palette::orange(), Palette::cyan()};
    for (int i = 0; i < colours.size(); ++i)
        gradient.setColorAt(double(i) / (colours.size() - 1), Palette::withOpacity(colours.at(i), ColourOpacity));
    fill(gradient);
}

void GradientAnimationBackground::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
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
