#pragma once

#include "catalog/DownloadedItem.h"
#include "kit/VideoPlayer.h"
#include "screens/library/DownloadedFileStatus.h"
#include "screens/library/LibraryPreviewSheet.h"

#include <optional>

class QAbstractButton;

namespace muralis {

class VideoPlayerView;

// The sheet of one downloaded file: the picture fitted whole into the sheet, or
// the video filling it, silent and looping. The file is checked first, off the GUI
// thread; a file that is missing, unreadable, empty, not a picture or not a
// playable video shows an error in place of the media, with the ways out: delete
// it (with its record) or download it again. The sheet does
// not set wallpapers: its footer points at the card's button. Closing it (its
// button or Escape) stops the video.
class DownloadedItemPreviewView final : public LibraryPreviewSheet {
    Q_OBJECT
public:
    static constexpr int BarPadding = 12;

    DownloadedItemPreviewView(const LibraryServices& services, const DownloadedItem& item, QWidget* parent = nullptr);
    ~DownloadedItemPreviewView() override;

    const DownloadedItem& item() const { return m_item; }
    bool hasError() const { return m_hasError; }
    QString errorMessage() const { return m_errorMessage; }
    bool showsErrorActions() const { return m_hasError; }
    // What the file check found; none until it ran.
    std::optional<DownloadedFileStatus> fileStatus() const { return m_status; }
    // The video's view while a player exists.
    VideoPlayerView* videoView() const { return m_video; }
    const VideoPlayerPtr& player() const { return m_player; }

    QWidget* errorView() const { return m_errorView; }
    QWidget* footer() const { return m_footer; }
    QAbstractButton* deleteButton() const { return m_deleteButton; }
    QAbstractButton* redownloadButton() const { return m_redownloadButton; }

    // The error view's actions.
    void deleteFile();
    void redownload();
    // Stops and lets go of the video, if any.
    void stopPlayback() override;

protected:
    void loadMedia() override;
    void placeMediaChildren() override;
    void updateState() override;
    bool showsPicture() const override { return !m_hasError; }

private:
    struct Checked;
    QWidget* buildErrorView();
    void handleChecked(const Checked& checked);
    void loadVideo();
    void showError(const QString& message);

    DownloadedItem m_item;
    bool m_hasError = false;
    QString m_errorMessage;
    std::optional<DownloadedFileStatus> m_status;
    VideoPlayerPtr m_player;
    VideoPlayerView* m_video = nullptr;

    QWidget* m_errorView = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_errorActions = nullptr;
    QWidget* m_footer = nullptr;
    QAbstractButton* m_deleteButton = nullptr;
    QAbstractButton* m_redownloadButton = nullptr;
};

} // namespace muralis
