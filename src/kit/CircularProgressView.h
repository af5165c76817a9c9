#pragma once

#include "core/DownloadStats.h"
#include "core/NotificationItem.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace muralis {

// The circular progress indicator of downloads: a grey track, a blue-to-cyan arc that
// grows clockwise from the top and glides to each new value, and in its middle the
// queue position, the transfer speed or the percentage.
class CircularProgressView final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal DefaultLineWidth = 4.0;
    static constexpr qreal DefaultSize = 60.0;
    static constexpr int GlideDurationMs = 300;
    static constexpr int SpeedPixelSize = 10;

    explicit CircularProgressView(double progress = 0.0, std::optional<DownloadStats> downloadStats = std::nullopt,
                                  std::optional<DownloadTaskPosition> queueInfo = std::nullopt,
                                  qreal lineWidth = DefaultLineWidth, qreal size = DefaultSize,
                                  QWidget* parent = nullptr);

    double progress() const { return m_progress; }
    // The arc glides to the new value; the texts follow at once.
    void setProgress(double progress);
    void setDownloadStats(const std::optional<DownloadStats>& stats);
    void setQueueInfo(const std::optional<DownloadTaskPosition>& queueInfo);

    // The fraction the arc draws now.
    double animatedProgress() const { return m_animatedProgress; }
    // The texts in the middle, top to bottom.
    QStringList centreTexts() const;

    // "45%": the whole percent of a fraction, truncated toward zero.
    static QString percentText(double progress);

    // A text set to fit a width: on one line in `font` when it fits, else split at
    // its last space (the number over its unit) and shrunk pixel by pixel down to
    // `smallestPixelSize`, and elided only when even that does not fit. `font` is
    // sized in pixels.
    struct FittedText {
        QStringList lines;
        QFont font;
    };
    static FittedText fitText(const QString& text, const QFont& font, qreal width, int smallestPixelSize);
    // The width a centred line of text may take inside the ring.
    qreal innerTextWidth() const;
    // The speed as painted: fitted inside the ring. Empty without statistics.
    FittedText fittedSpeed() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void glideTo(double target);

    double m_progress = 0.0;
    std::optional<DownloadStats> m_stats;
    std::optional<DownloadTaskPosition> m_queueInfo;
    qreal m_lineWidth;
    qreal m_size;
    double m_animatedProgress = 0.0;
    bool m_shownOnce = false;
    QVariantAnimation* m_glide = nullptr;
};

} // namespace muralis
