#pragma once

#include "platform/Scheduler.h"

#include <QElapsedTimer>
#include <QPainterPath>
#include <QPointF>
#include <QTimer>
#include <QWidget>

namespace muralis {

// A soft five-colour gradient whose direction drifts: half a second after it comes
// on screen, and then every 20 s, its end points glide to new random anchors over
// 15 s. It stops when it leaves the screen and starts again when it comes back.
class GradientAnimationBackground final : public QWidget {
    Q_OBJECT
public:
    static constexpr int StartDelayMs = 500;
    static constexpr int IntervalMs = 20'000;
    static constexpr int MoveDurationMs = 15'000;
    static constexpr double ColourOpacity = 0.25;
    // The drift is slow; a few frames a second look smooth and keep the window cheap.
    static constexpr int FrameIntervalMs = 125;

    explicit GradientAnimationBackground(Scheduler& scheduler, QWidget* parent = nullptr);

    // Unit points, x to the right and y downwards.
    QPointF currentStartPoint() const { return m_start; }
    QPointF currentEndPoint() const { return m_end; }
    bool isInitialized() const { return m_initialized; }
    bool isTimerRunning() const { return m_timerRunning; }

    static const QList<QPointF>& gradientPoints();

    void startAnimation();
    void stopAnimation();

    // Paints the current gradient over `bounds` (this view's rectangle in the
    // painter's coordinates), only inside `shape` when one is given; views that
    // cut shapes out of the background use it.
    void paintGradient(QPainter& painter, const QRectF& bounds, const QPainterPath* shape = nullptr) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startTimer();
    void scheduleTick();
    void randomizePoints();
    void advanceMove();

    Scheduler& m_scheduler;
    QPointF m_start{0, 0};
    QPointF m_end{1, 1};
    QPointF m_fromStart, m_fromEnd, m_toStart, m_toEnd;
    bool m_initialized = false;
    bool m_timerRunning = false;
    bool m_startPending = false;
    TaskHandle m_pending;
    QTimer m_frameTimer;
    QElapsedTimer m_moveClock;
};

} // namespace muralis
