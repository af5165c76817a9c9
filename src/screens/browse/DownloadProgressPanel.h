#pragma once

#include "core/DownloadStats.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace muralis {

class CircularProgressView;
class Scheduler;

// The preview sheet's download state: the progress ring, "loading" and, once the
// transfer has statistics, the time spent and the time left.
class DownloadProgressPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Spacing = 16;
    static constexpr qreal RingLineWidth = 4;
    static constexpr qreal RingSize = 60;
    static constexpr qreal CaptionSize = 16;
    static constexpr qreal TimeSize = 12;
    static constexpr int TimeSpacing = 20;
    static constexpr qreal TimeOpacity = 0.8;

    // `isVideo`: whether the file being fetched is a video or a photo, for the caption.
    DownloadProgressPanel(Scheduler& scheduler, bool isVideo, QWidget* parent = nullptr);

    void setProgress(double progress, const std::optional<DownloadStats>& stats);

    // "<elapsed_time>: mm:ss" and "<remaining_time>: mm:ss" (or "--:--").
    static QStringList downloadTimeTexts(const DownloadStats& stats, const QDateTime& now);

    CircularProgressView* ring() const { return m_ring; }
    QString caption() const;
    // The time texts on show; empty while there are no statistics.
    QStringList timeTexts() const;

private:
    Scheduler& m_scheduler;
    CircularProgressView* m_ring = nullptr;
    QLabel* m_caption = nullptr;
    QWidget* m_times = nullptr;
    QLabel* m_elapsed = nullptr;
    QLabel* m_remaining = nullptr;
};

} // namespace muralis
