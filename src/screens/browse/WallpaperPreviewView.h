#pragma once

#include "catalog/DownloadOutcome.h"
#include "catalog/WallpaperItem.h"
#include "core/DownloadStats.h"
#include "engine/DisplayTarget.h"
#include "kit/VideoPlayer.h"
#include "platform/Scheduler.h"
#include "screens/browse/DownloadMenu.h"
#include "screens/browse/WallpaperPreviewServices.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace muralis {

class ActivitySpinner;
class CloseButton;
class CustomResolutionView;
class WallpaperSettingOverlay;
class DownloadProgressPanel;
class GlobalFloatingNotification;
class PhotographerCredit;
class PreviewActionBar;
class PreviewFullScreenLayer;
class PreviewImageView;
class PreviewVideoBox;

// The preview sheet of one catalogue item: the photo or the playing video large,
// the download progress with the time spent and left, the photographer's credit,
// and the bar to download (at a chosen size), set as wallpaper and favourite. A
// click on the photo shows it full screen; a click on the video, the close button,
// the backdrop or Escape closes the sheet.
//
// Shown as a window-modal dialog of the main window, 1300 x 1000 but never larger
// than the screen allows (the media shrink with it), with its own notice cards.
// When it closes it pauses and lets go of its player, aborts its photo request, ends
// the download of its video (unless someone else waits for it) and stops following
// downloads; nothing of it runs afterwards.
class WallpaperPreviewView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int SheetWidth = 1300;
    static constexpr int SheetHeight = 1000;
    static constexpr qreal CardCornerRadius = 24;
    static constexpr int HeaderPadding = 16;
    static constexpr int CloseBoxSize = 60;
    static constexpr int CloseSize = 44;
    static constexpr qreal CloseSymbolSize = 18;
    static constexpr qreal CloseHoverScale = 1.15;
    static constexpr qreal CloseHoverRotation = 90;
    static constexpr int PreviewPaddingX = 5;
    static constexpr int MediaMarginX = 45;
    static constexpr int MediaMarginY = 10;
    static constexpr QSize VideoBoxSize{1200, 675};
    static constexpr QSize ImageMaxSize{1200, 850};
    static constexpr int ActionBarBottomPadding = 24;
    // Room between the notice card in the header and the media below it.
    static constexpr int NoticeGap = 12;
    static constexpr qreal SpinnerScale = 1.5;
    static constexpr int VideoCreditPadding = 20;
    static constexpr int ImageCreditPadding = 16;
    static constexpr const char* VideoPreviewResolution = "medium";

    enum class PreviewAreaState { spinner, downloadProgress, media };

    WallpaperPreviewView(const WallpaperItem& wallpaper, const WallpaperPreviewServices& services,
                         QWidget* parent = nullptr);
    ~WallpaperPreviewView() override;

    // Which of the three the preview area shows: a download wins over loading, a
    // running set shows the media.
    static PreviewAreaState previewAreaState(bool isLoading, bool isDownloading, bool isSettingWallpaper);
    // Whether a progress report under `downloadId` concerns the item `itemId`: one of
    // its downloads ("<id>_<key>") or its video preview fetch ("video_<id>_<key>").
    static bool acceptsProgress(const QString& itemId, const QString& downloadId);
    // The sheet's size on a screen with `available` room.
    static QSize sheetSize(const QSize& available);

    const WallpaperItem& wallpaper() const { return m_wallpaper; }
    const QImage& previewImage() const { return m_previewImage; }
    const VideoPlayerPtr& player() const { return m_player; }
    bool isLoading() const { return m_isLoading; }
    bool isDownloading() const { return m_isDownloading; }
    double downloadProgress() const { return m_downloadProgress; }
    const std::optional<DownloadStats>& downloadStats() const { return m_downloadStats; }
    bool isSettingWallpaper() const { return m_isSettingWallpaper; }
    bool isFullScreen() const { return m_isFullScreen; }
    bool showCustomResolution() const { return m_showCustomResolution; }
    QString customWidth() const { return m_customWidth; }
    QString customHeight() const { return m_customHeight; }
    bool isClosed() const { return m_closed; }
    // Why the preview's media could not be shown, as the sheet tells it; empty while
    // they load or show.
    QString previewProblem() const { return m_previewProblem; }
    QLabel* problemLabel() const { return m_problemLabel; }
    PreviewAreaState areaState() const;
    // Whether the credit is on show (allowed, and the pointer not on the media).
    bool isCreditShown() const;

    // The sheet's appearance: loads the media and starts following the item's downloads.
    void handleAppear();
    // Downloads the item at `key`; the progress shows only when a download really runs.
    void startDownload(const QString& key);
    // A photo at exactly `pixelSize`, kept under `key`.
    void startDownloadAt(const QString& key, std::optional<QSize> pixelSize);
    void setWallpaperTapped();
    void toggleFavorite();
    void openCustomResolution();
    void downloadCustomResolution(qint64 width, qint64 height);
    // The size of the item's file in the library, which a download would replace.
    std::optional<QSize> replacedPixelSize() const;
    // Why a photo at `size` of the user's own cannot be downloaded now (that size is
    // the kept file's, or a download kept under the same key runs); none when it can.
    std::optional<QString> customSizeRefusal(QSize size) const;
    void enterFullScreen();
    void exitFullScreen();
    void dismiss();

    CloseButton* closeButton() const { return m_closeButton; }
    PreviewActionBar* actionBar() const { return m_actionBar; }
    PreviewVideoBox* videoBox() const { return m_videoBox; }
    PreviewImageView* imageView() const { return m_imageView; }
    DownloadProgressPanel* progressPanel() const { return m_progress; }
    PreviewFullScreenLayer* fullScreenLayer() const { return m_fullScreen; }
    CustomResolutionView* customResolutionSheet() const;
    PhotographerCredit* credit() const { return m_credit; }
    GlobalFloatingNotification* cornerNotice() const { return m_cornerNotice; }
    WallpaperSettingOverlay* centreNotice() const { return m_centreNotice; }

signals:
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void buildParts();
    void layoutParts();
    void updatePreviewArea();
    void placeProgress();
    void updateCredit();

    void loadVideoPreview();
    void loadImagePreview();
    void applyPreviewImage(const QImage& image);
    // Installs the media cache's player, or tells why there is none.
    void setupPlayer(const VideoPlayer::MediaPlayerPtr& cached);
    void showPreviewProblem(const QString& text);
    void registerObservers();
    void handleDownloadProgress(const DownloadProgress& update);
    void handleDownloadCompleted(const DownloadOutcome& outcome);
    void handleWallpaperSetCompleted(const std::optional<WallpaperItem>& item);
    void endDownloadState();
    void followLibraryDownload();

    void setWallpaper(const DisplayTarget& target);
    void shutDown();

    WallpaperItem m_wallpaper;
    WallpaperPreviewServices m_services;

    QImage m_previewImage;
    QString m_previewProblem;
    bool m_isLoading = true;
    bool m_showCustomResolution = false;
    QString m_customWidth;
    QString m_customHeight;
    bool m_isFullScreen = false;
    bool m_isImageHovered = false;
    bool m_isVideoHovered = false;
    VideoPlayerPtr m_player;
    double m_downloadProgress = 0.0;
    bool m_isDownloading = false;
    std::optional<DownloadStats> m_downloadStats;
    bool m_isSettingWallpaper = false;
    QString m_downloadId;       // the library download this sheet shows, while it runs
    quint64 m_videoRequest = 0; // the media cache's download of the video, while the sheet waits for it

    QPoint m_previewCentre;
    bool m_appeared = false;
    bool m_closed = false;
    bool m_following = false;                          // the downloads, once the sheet first shows
    QPointer<DisplaySelectionPopover> m_displayChoice; // followed once this sheet asked it
    QPointer<QObject> m_photoFetch;                    // the running photo fetch

    CloseButton* m_closeButton = nullptr;
    ActivitySpinner* m_spinner = nullptr;
    DownloadProgressPanel* m_progress = nullptr;
    PreviewVideoBox* m_videoBox = nullptr;
    PreviewImageView* m_imageView = nullptr;
    QLabel* m_problemLabel = nullptr;
    QWidget* m_creditHolder = nullptr;
    PhotographerCredit* m_credit = nullptr;
    PreviewActionBar* m_actionBar = nullptr;
    PreviewFullScreenLayer* m_fullScreen = nullptr;
    GlobalFloatingNotification* m_cornerNotice = nullptr;
    WallpaperSettingOverlay* m_centreNotice = nullptr;
    QPointer<CustomResolutionView> m_customSheet;
};

} // namespace muralis
