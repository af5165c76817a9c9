#pragma once

#include "screens/library/LocalWallpaperItem.h"

#include <QImage>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace muralis {

class ActivitySpinner;
class AppServices;
class BorderedButton;
class PreviewVideoView;

// The sheet of one local file: its name, the picture fitted into the sheet or the
// video playing silently in a loop, and a button that sets the file as the
// wallpaper of every display. The button ignores presses while a set runs. The
// sheet changes nothing in the folder. Closing it (its button or Escape) stops the video.
class LocalWallpaperPreviewView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Width = 900;
    static constexpr int Height = 700;
    static constexpr int CloseInset = 16;
    static constexpr int BarPadding = 16;
    static constexpr qreal HeadlineSize = 13;
    static constexpr qreal SpinnerScale = 1.2;
    static const QString missingVideoLine;   // "视频文件不存在: "

    LocalWallpaperPreviewView(AppServices& services, const LocalWallpaperItem& wallpaper, QWidget* parent = nullptr);
    ~LocalWallpaperPreviewView() override;

    const LocalWallpaperItem& wallpaper() const { return m_wallpaper; }
    bool isLoading() const { return m_isLoading; }
    QImage previewImage() const { return m_previewImage; }
    // The video's view while a player exists; none for a picture or a missing video.
    PreviewVideoView* videoView() const { return m_video; }
    bool isSettingWallpaper() const { return m_settingWallpaper; }
    BorderedButton* setButton() const { return m_setButton; }
    QAbstractButton* closeButton() const { return m_closeButton; }
    QLabel* titleLabel() const { return m_title; }
    QWidget* mediaArea() const { return m_mediaArea; }

    // The action bar's button.
    void setAsWallpaper();
    // Stops and releases the video, if any.
    void cleanupPlayer();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handleAppear();
    void setupVideoPlayer();
    void loadPreviewImage();
    void setLoading(bool loading);
    void placeMediaChildren();
    void paintMedia();

    AppServices& m_services;
    LocalWallpaperItem m_wallpaper;
    bool m_appeared = false;
    bool m_isLoading = true;
    bool m_settingWallpaper = false;
    QImage m_previewImage;
    QWidget* m_header = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_mediaArea = nullptr;
    QWidget* m_loadingView = nullptr;
    PreviewVideoView* m_video = nullptr;
    BorderedButton* m_setButton = nullptr;
    QAbstractButton* m_closeButton = nullptr;
};

} // namespace muralis
