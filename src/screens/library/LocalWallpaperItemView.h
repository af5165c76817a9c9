#pragma once

#include "catalog/LocalWallpaperItem.h"
#include "screens/library/LibraryCard.h"
#include "screens/library/LibraryServices.h"
#include "screens/library/VideoFrameQueue.h"

#include <QPointer>

#include <functional>

namespace muralis {

// One card of the local grid: the file's picture (a frame at 1.0 s for a video),
// its size, a delete button and, under the pointer, its name with a button that
// sets it as the wallpaper. A file gone or unreadable since the scan is dimmed and
// says so, and offers nothing but its delete button. Everything it cannot do itself
// goes to the page through the callbacks.
class LocalWallpaperItemView final : public LibraryCard {
    Q_OBJECT
public:
    static constexpr qint64 FramePositionMs = 1000;
    static constexpr int BadgeInset = 12;
    static constexpr int PanelPadding = 12;

    // The card's placeholder texts, in the interface language.
    static QString loadingText();
    static QString unavailableText();

    LocalWallpaperItemView(const LibraryServices& services, const LocalWallpaperItem& wallpaper,
                           std::function<void()> onTap, std::function<void()> onDelete,
                           std::function<void()> onSetAsWallpaper, QWidget* parent = nullptr);

    const LocalWallpaperItem& wallpaper() const { return m_wallpaper; }
    // A newer scan's record of the same file (its position may have changed).
    void setWallpaper(const LocalWallpaperItem& wallpaper);
    // Whether the file was here and readable when the card last looked.
    bool isFileAvailable() const { return m_fileAvailable; }

    // Whether the file is a readable regular file now.
    bool checkFileAvailable() const;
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
    bool offersAction() const override { return m_fileAvailable; }
    void showEvent(QShowEvent* event) override;

private:
    void setFileAvailable(bool available);

    void paintPicture(QPainter& painter, const QRectF& card);
    void paintPlaceholder(QPainter& painter, const QRectF& card);
    void paintUnavailable(QPainter& painter, const QRectF& card);
    void paintSizeBadge(QPainter& painter, const QRectF& card);

    LibraryServices m_services;
    LocalWallpaperItem m_wallpaper;

    bool m_thumbnailFailed = false;
    quint64 m_generation = 0; // a reload makes earlier readings stale
    bool m_fileAvailable = false;
    QPointer<VideoFrameQueue> m_frameQueue;
};

} // namespace muralis
