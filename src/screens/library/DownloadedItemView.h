#pragma once

#include "catalog/DownloadedItem.h"
#include "screens/library/LibraryCard.h"

#include <QImage>

#include <functional>

namespace muralis {

class ActivitySpinner;
class AppServices;
class LibraryCircleButton;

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
    static constexpr int MarkerPadding = 16;
    static constexpr qreal SpinnerScale = 0.8;

    DownloadedItemView(AppServices& services, const DownloadedItem& item, std::function<void()> onTap,
                       std::function<void()> onDelete, QWidget* parent = nullptr);

    const DownloadedItem& item() const { return m_item; }
    // The store's newer record of the same download: its picture is read again
    // when anything about it changed.
    void setItem(const DownloadedItem& item);
    // Forgets the picture and the video's state and reads them again (the file was replaced).
    void reload();

    bool hasVideoError() const { return m_hasVideoError; }
    bool hasThumbnail() const { return !m_thumbnailImage.isNull(); }
    QImage thumbnailImage() const { return m_thumbnailImage; }
    PictureSource pictureSource() const { return m_source; }
    // True from the start of the picture's reading until nothing more will come.
    bool isLoadingThumbnail() const { return m_loading; }
    // The info bar's two lines as shown under the pointer.
    QString infoTitle() const;
    QString infoSubtitle() const;
    LibraryCircleButton* actionButton() const { return m_actionButton; }
    bool isActionButtonShown() const;
    bool isSettingWallpaper() const { return m_settingWallpaper; }

    // The info bar's actions.
    void setAsWallpaper();
    void redownload();

    // Starts reading the picture (at most one reading at a time).
    void loadThumbnail();
    void appearOnScreen() override;

protected:
    void paintFace(QPainter& painter, const QRectF& card) override;
    void layoutOnCard() override;
    void handleTap() override;
    void hoverChanged(bool hovered) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Whether the picture on show was read from a file for a card smaller than
    // this one is now, so that drawing it would blur it.
    bool localPictureTooSmall() const;
    void fetchRemotePicture(quint64 generation);
    void finishLoading();
    void markVideoError();
    void updateChildren();
    QRectF barRect(const QRectF& card) const;
    void paintPlaceholder(QPainter& painter, const QRectF& card);
    void paintInfoBar(QPainter& painter, const QRectF& card);

    AppServices& m_services;
    DownloadedItem m_item;
    std::function<void()> m_onTap;
    std::function<void()> m_onDelete;

    QImage m_thumbnailImage;
    PictureSource m_source = PictureSource::none;
    bool m_hasVideoError = false;
    bool m_loading = false;
    bool m_loaded = false;           // a reading ran (or runs) for the current record
    bool m_wantsThumbnail = false;   // the card was on screen
    bool m_settingWallpaper = false;
    quint64 m_generation = 0;        // a reload makes earlier readings stale
    QSize m_readSize;                // the card's device pixels the last local reading covered
    ActivitySpinner* m_spinner = nullptr;
    LibraryCircleButton* m_actionButton = nullptr;
};

} // namespace muralis
