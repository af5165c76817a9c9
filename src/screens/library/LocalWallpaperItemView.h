#pragma once

#include "catalog/LocalWallpaperItem.h"
#include "platform/Scheduler.h"
#include "screens/library/LibraryCard.h"
#include "screens/library/LibraryServices.h"
#include "screens/library/VideoFrameQueue.h"

#include <QPointer>

#include <functional>

namespace muralis {

// One card of the local grid: the file's picture (a frame at 1.0 s for a video),
// its size, a delete button and, under the pointer, its name with a button that
// sets it as the wallpaper. A file that a cloud provider keeps but that is not on
// this computer is dimmed with its state; a click starts its download, and the
// card checks again every 2 s until the file is here. Everything it cannot do
// itself goes to the page through the callbacks.
class LocalWallpaperItemView final : public LibraryCard {
    Q_OBJECT
public:
    enum class iCloudStatus {
        available,     // the file is here and readable
        downloading,   // a download was started from this card
        notDownloaded, // not here; the cloud provider keeps it
        unknown,       // not here, and no provider claims it
    };

    static constexpr Scheduler::Duration StatusCheckInterval{2000};
    static constexpr qint64 FramePositionMs = 1000;
    static constexpr int BadgeInset = 12;
    static constexpr int PanelPadding = 12;

    // The card's placeholder and cloud texts, and the cloud messages it reports, in
    // the interface language.
    static QString loadingText();
    static QString inCloudText();
    static QString downloadingText();
    static QString unavailableText();
    static QString busyMessage();
    static QString startedMessage();
    static QString startFailedMessage(const QString& error);
    static QString unavailableMessage();

    LocalWallpaperItemView(const LibraryServices& services, const LocalWallpaperItem& wallpaper,
                           std::function<void()> onTap, std::function<void()> onDelete,
                           std::function<void()> onSetAsWallpaper,
                           std::function<void(const QString&)> onICloudStatusChange, QWidget* parent = nullptr);

    const LocalWallpaperItem& wallpaper() const { return m_wallpaper; }
    // A newer scan's record of the same file (its position may have changed).
    void setWallpaper(const LocalWallpaperItem& wallpaper);
    iCloudStatus currentiCloudStatus() const { return m_status; }
    double downloadProgress() const { return m_downloadProgress; }
    bool hasStatusTimer() const { return m_statusTimer.isValid(); }

    // Decides the file's status now (exists and readable, else what the cloud says).
    iCloudStatus checkICloudStatus() const;
    // Starts reading the picture for the card's size, on a worker; at most one at a time.
    void loadThumbnail();
    // A video's picture is read through `queue` (one video at a time for the page)
    // when one is set.
    void setFrameQueue(VideoFrameQueue* queue) { m_frameQueue = queue; }
    // Reads the file's status and picture again (the file was replaced); the
    // picture on show stays until the new one arrives.
    void reload();

protected:
    void paintFace(QPainter& painter, const QRectF& card) override;
    void handleTap() override;
    void thumbnailWanted() override;
    bool showsSpinner() const override;
    QPointF restingSpinnerTopLeft(const QRectF& card, const QSize& spinner) const override;
    std::optional<InfoPanel> infoPanel() const override;
    bool offersAction() const override { return m_status == iCloudStatus::available; }
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void handleICloudFile();
    bool awaitsCloud() const;
    void startStatusTimer();
    void stopStatusTimer();
    void scheduleStatusTick();
    void refreshICloudStatus();
    void setStatus(iCloudStatus status);

    void paintPicture(QPainter& painter, const QRectF& card);
    void paintPlaceholder(QPainter& painter, const QRectF& card);
    void paintCloudPlaceholder(QPainter& painter, const QRectF& card);
    void paintCloudOverlay(QPainter& painter, const QRectF& card);
    void paintSizeBadge(QPainter& painter, const QRectF& card);

    LibraryServices m_services;
    LocalWallpaperItem m_wallpaper;
    std::function<void(const QString&)> m_onICloudStatusChange;

    bool m_thumbnailFailed = false;
    quint64 m_generation = 0; // a reload makes earlier readings stale
    iCloudStatus m_status = iCloudStatus::unknown;
    double m_downloadProgress = 0.0;
    TaskHandle m_statusTimer;
    QPointer<VideoFrameQueue> m_frameQueue;
};

} // namespace muralis
