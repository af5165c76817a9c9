#pragma once

#include "app/components/VideoPlayer.h"
#include "catalog/DownloadedItem.h"
#include "screens/library/DownloadedFileStatus.h"

#include <QImage>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;

namespace muralis {

class AppServices;
class VideoPlayerView;

// The sheet of one downloaded file: the picture fitted whole into the sheet, or
// the video filling it, silent and looping. The file is checked first, off the GUI
// thread; a file that is missing, unreadable, empty, not a picture or not a
// playable video shows an error in place of the media, with the ways out: delete
// it (with its record) or download it again. A file a cloud provider has not
// brought here yet shows that it is pending and asks for it once. The sheet does
// not set wallpapers: its footer points at the card's button. Closing it (its
// button or Escape) stops the video.
class DownloadedItemPreviewView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Width = 900;
    static constexpr int Height = 700;
    static constexpr int CloseInset = 16;
    static constexpr int BarPadding = 12;
    static constexpr qreal HeadlineSize = 13;
    static constexpr qreal SpinnerScale = 1.2;

    DownloadedItemPreviewView(AppServices& services, const DownloadedItem& item, QWidget* parent = nullptr);
    ~DownloadedItemPreviewView() override;

    const DownloadedItem& item() const { return m_item; }
    bool isLoading() const { return m_isLoading; }
    bool hasError() const { return m_hasError; }
    QString errorMessage() const { return m_errorMessage; }
    bool showsErrorActions() const { return m_showErrorActions; }
    // What the file check found; none until it ran.
    std::optional<DownloadedFileStatus> fileStatus() const { return m_status; }
    QImage previewImage() const { return m_previewImage; }
    // The video's view while a player exists.
    VideoPlayerView* videoView() const { return m_video; }
    const VideoPlayerPtr& player() const { return m_player; }

    QLabel* titleLabel() const { return m_title; }
    QWidget* mediaArea() const { return m_mediaArea; }
    QWidget* errorView() const { return m_errorView; }
    QWidget* footer() const { return m_footer; }
    QAbstractButton* deleteButton() const { return m_deleteButton; }
    QAbstractButton* redownloadButton() const { return m_redownloadButton; }
    QAbstractButton* closeButton() const { return m_closeButton; }

    // The error view's actions.
    void deleteFile();
    void redownload();
    // Stops and lets go of the video, if any.
    void stopPlayback();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Checked;
    QWidget* buildErrorView();
    void loadMedia();
    void handleChecked(const Checked& checked);
    void loadVideo();
    void startICloudDownload();
    void showError(const QString& message, bool actions = true);
    void setLoading(bool loading);
    void updateState();
    void placeMediaChildren();
    void paintMedia();
    QString text(const char* key) const;

    AppServices& m_services;
    DownloadedItem m_item;
    bool m_appeared = false;
    bool m_isLoading = true;
    bool m_hasError = false;
    QString m_errorMessage;
    bool m_showErrorActions = false;
    std::optional<DownloadedFileStatus> m_status;
    QImage m_previewImage;
    VideoPlayerPtr m_player;
    VideoPlayerView* m_video = nullptr;

    QLabel* m_title = nullptr;
    QWidget* m_mediaArea = nullptr;
    QWidget* m_loadingView = nullptr;
    QWidget* m_errorView = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_errorActions = nullptr;
    QWidget* m_footer = nullptr;
    QAbstractButton* m_deleteButton = nullptr;
    QAbstractButton* m_redownloadButton = nullptr;
    QAbstractButton* m_closeButton = nullptr;
};

} // namespace muralis
