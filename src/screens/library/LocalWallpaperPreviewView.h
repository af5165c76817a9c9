#pragma once

#include "catalog/LocalWallpaperItem.h"
#include "screens/library/LibraryPreviewSheet.h"

namespace muralis {

class BorderedButton;
class PreviewVideoView;

// The sheet of one local file: its name, the picture fitted into the sheet or the
// video playing silently in a loop, and a button that sets the file as the
// wallpaper of every display. The button ignores presses while a set runs. The
// sheet changes nothing in the folder. Closing it (its button or Escape) stops the video.
class LocalWallpaperPreviewView final : public LibraryPreviewSheet {
    Q_OBJECT
public:
    static constexpr int BarPadding = 16;

    LocalWallpaperPreviewView(const LibraryServices& services, const LocalWallpaperItem& wallpaper,
                              QWidget* parent = nullptr);
    ~LocalWallpaperPreviewView() override;

    const LocalWallpaperItem& wallpaper() const { return m_wallpaper; }
    // The video's view while a player exists; none for a picture or a missing video.
    PreviewVideoView* videoView() const { return m_video; }
    bool isSettingWallpaper() const { return m_settingWallpaper; }
    BorderedButton* setButton() const { return m_setButton; }

    // The action bar's button.
    void setAsWallpaper();
    // Stops and releases the video, if any.
    void cleanupPlayer();

protected:
    void loadMedia() override;
    void stopPlayback() override { cleanupPlayer(); }
    void placeMediaChildren() override;

private:
    void setupVideoPlayer();
    void loadPreviewImage();

    LocalWallpaperItem m_wallpaper;
    bool m_settingWallpaper = false;
    PreviewVideoView* m_video = nullptr;
    BorderedButton* m_setButton = nullptr;
};

} // namespace muralis
