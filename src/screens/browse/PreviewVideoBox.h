#pragma once

#include "catalog/WallpaperItem.h"
#include "kit/VideoPlayer.h"

#include <QWidget>

namespace muralis {

class DownloadQueue;
class LibraryStore;
class DisplayManager;
class Scheduler;
class VideoPlayerView;
class VideoResolutionOverlay;

// The preview sheet's video: a 16:9 box with rounded corners and a soft shadow,
// the playing video filling it, and the list of renditions in its bottom-trailing
// corner. The whole box is one click target (a click closes the sheet) and reports
// when the pointer is over it. The player plays while the box is shown.
class PreviewVideoBox final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal CornerRadius = 16;
    static constexpr qreal FillOpacity = 0.05;
    static constexpr qreal ShadowOpacity = 0.2;
    static constexpr qreal ShadowRadius = 20;
    static constexpr qreal ShadowOffsetY = 10;
    static constexpr int OverlayInset = 20;

    PreviewVideoBox(const WallpaperItem& wallpaper, LibraryStore& library, DownloadQueue& downloads,
                    DisplayManager& displays, Scheduler& scheduler, QWidget* parent = nullptr);

    void setPlayer(VideoPlayerPtr player);
    const VideoPlayerPtr& player() const;
    // Sizes the widget for a video box of `boxSize`.
    void setBoxSize(const QSize& boxSize);
    QRect boxRect() const;
    static int shadowMargin();

    VideoPlayerView* videoView() const { return m_view; }
    VideoResolutionOverlay* resolutionOverlay() const { return m_overlay; }
    bool isVideoHovered() const { return m_hovered; }

signals:
    void clicked();
    void hoveredChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setHovered(bool hovered);

    VideoPlayerView* m_view = nullptr;
    VideoResolutionOverlay* m_overlay = nullptr;
    QSize m_boxSize;
    bool m_hovered = false;
};

} // namespace muralis
