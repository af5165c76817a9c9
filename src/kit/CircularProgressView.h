#pragma once

#include "core/DownloadStats.h"
#include "core/NotificationItem.h"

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
