#pragma once

#include "catalog/DownloadedItem.h"
#include "screens/library/LibraryCard.h"
#include "screens/library/LibraryServices.h"

#include <functional>

namespace muralis {

// One card of the downloads grid: the item's picture (its thumbnail file, its
// media file or a frame of its video, else its picture from the catalogue through
// the media cache), a play mark on a video or a warning mark on a video whose file
// holds no playable video, a delete button, and, under the pointer, the item's
// description with its size and one action: set the file as the wallpaper, or,
// for a broken video, download it again. A click elsewhere on the card runs `onTap`.
class DownloadedItemView final : public LibraryCard {
    Q_OBJECT
public:
    enum class PictureSource { none, thumbnailFile, mediaFile, videoFrame, remote };

    static constexpr int BarPadding = 8;

    DownloadedItemView(const LibraryServices& services, const DownloadedItem& item, std::function<void()> onTap,
                       std::function<void()> onDelete, QWidget* parent = nullptr);

    const DownloadedItem& item() const { return m_item; }
    // The store's newer record of the same download: its picture is read again
    // when anything about it changed.
    void setItem(const DownloadedItem& item);
    // Forgets the picture and the video's state and reads them again (the file was replaced).
    void reload();

    bool hasVideoError() const { return m_hasVideoError; }
    PictureSource pictureSource() const { return m_source; }
    // The info bar's two lines as shown under the pointer.
    QString infoTitle() const;
    QString infoSubtitle() const;
    bool isSettingWallpaper() const { return m_settingWallpaper; }

    // The info bar's actions.
    void setAsWallpaper();
    void redownload();

    // Starts reading the picture (at most one reading at a time).
    void loadThumbnail();

protected:
    void paintFace(QPainter& painter, const QRectF& card) override;
    void thumbnailWanted() override;
    std::optional<InfoPanel> infoPanel() const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateAccessibleName();
    // Whether the picture on show was read from a file for a card smaller than
    // this one is now, so that drawing it would blur it.
    bool localPictureTooSmall() const;
    void fetchRemotePicture(quint64 generation);
    void setVideoError(bool error);
    void paintPlaceholder(QPainter& painter, const QRectF& card);

    LibraryServices m_services;
    DownloadedItem m_item;

    PictureSource m_source = PictureSource::none;
    bool m_hasVideoError = false;
    bool m_loaded = false; // a reading ran (or runs) for the current record
    bool m_settingWallpaper = false;
    quint64 m_generation = 0; // a reload makes earlier readings stale
    QSize m_readSize;         // the card's device pixels the last local reading covered
};

} // namespace muralis
