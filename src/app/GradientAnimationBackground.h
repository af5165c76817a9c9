#pragma once

#include "platform/Scheduler.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace muralis {

class MotionPreference;

// A soft five-colour gradient whose direction drifts: half a second after it comes
// on screen, and then every 20 s, its end points glide to new random anchors over
// 15 s. It stops when it leaves the screen and starts again when it comes back. It
// stands still where the desktop asks for less animation (followDesktop()), and
// follows a change of that setting at once: it stops where it is, or drifts again.
//
// Cheap at rest: a frame of the glide (a few a second) repaints only the parts of
// the window where the background itself shows (around and between the panels).
// The panels laid over it (and their rounded corners) draw the gradient beneath
// them as it stood at their "backdrop" points, which follow the glide in steps too
// small to see through a panel; only then are the panels and their pages painted
// again. The gradient's pixels are computed for the areas painted, without Qt's
// gradient rasteriser.
class GradientAnimationBackground final : public QWidget {
    Q_OBJECT
public:
    static constexpr int StartDelayMs = 500;
    static constexpr int IntervalMs = 20'000;
    static constexpr int MoveDurationMs = 15'000;
    static constexpr double ColourOpacity = 0.25;
    // The drift is slow; a few frames a second look smooth and keep the window cheap.
    static constexpr int FrameIntervalMs = 200;
    // The panels follow once a colour beneath them has moved this many levels (of
    // 255), seen through the thinnest panel, which lets about half of it through,
    // and at most this often; always at the end of a glide.
    static constexpr int BackdropStepLevels = 4;
    static constexpr double BackdropVisibleShare = 0.5;
    static constexpr int BackdropMinIntervalMs = 2000;

    explicit GradientAnimationBackground(Scheduler& scheduler, QWidget* parent = nullptr);
    ~GradientAnimationBackground() override;

    // Unit points, x to the right and y downwards.
    QPointF currentStartPoint() const { return m_start; }
    QPointF currentEndPoint() const { return m_end; }
    // What the panels show beneath them.
    QPointF backdropStartPoint() const { return m_backdropStart; }
    QPointF backdropEndPoint() const { return m_backdropEnd; }
    bool isInitialized() const { return m_initialized; }
    bool isTimerRunning() const { return m_timerRunning; }

    static const QList<QPointF>& gradientPoints();

    // Every background of the program stands still while `preference` says the
    // desktop asks for less animation, from now on and whenever the setting changes
    // (the backgrounds on screen stop or start at once); the program's start calls
    // it. Only the last preference given is followed.
    static void followDesktop(const MotionPreference& preference);

    void startAnimation();
    void stopAnimation();

    // A panel laid over this view: a frame of the glide leaves it alone, and it is
    // repainted when its backdrop moves.
    void addPanel(QWidget* panel);

    // Paints the backdrop gradient under `widget` (a panel or one inside it) over
    // `area` of its own rectangle, only inside `shape` when one is given; panels
    // and what cuts shapes out of them use it.
    void paintBackdrop(QPainter& painter, const QWidget* widget, const QRect& area,
                       const QPainterPath* shape = nullptr) const;

    // The part `area` (in device pixels) of the gradient between two unit points
    // over a canvas of `canvas` device pixels, over the window's light background.
    static QImage renderGradient(QSize canvas, const QRect& area, QPointF start, QPointF end);
    // The colour of the gradient at `t` (0 at the start point, 1 at the end).
    static QRgb colourAt(double t);

signals:
    // The panels' backdrop moved; they have been asked to repaint.
    void backdropChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startTimer();
    void scheduleTick();
    void randomizePoints();
    void advanceMove();
    // Repaints where the background shows, then the panels if their backdrop moved enough.
    void showFrame(bool final);
    QRegion exposedRegion() const;
    void paintPoints(QPainter& painter, const QRectF& bounds, QPointF start, QPointF end,
                     const QPainterPath* shape) const;

    Scheduler& m_scheduler;
    QPointF m_start{0, 0};
    QPointF m_end{1, 1};
    QPointF m_backdropStart{0, 0};
    QPointF m_backdropEnd{1, 1};
    QPointF m_fromStart, m_fromEnd, m_toStart, m_toEnd;
    bool m_initialized = false;
    bool m_timerRunning = false;
    bool m_startPending = false;
    TaskHandle m_pending;
    QTimer m_frameTimer;
    QElapsedTimer m_moveClock;
    QElapsedTimer m_sinceBackdrop;
    QList<QPointer<QWidget>> m_panels;
};

} // namespace muralis
