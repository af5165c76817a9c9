/*
 * Builds the sheet's action bar with one prominent set button, then shows either a playing video
 * or a picture decoded in the background, chosen by the record's video flag in the loadMedia
 * override. Both paths end the loading state: the picture through showPicture, the video through
 * its ready or failed signal, or at once when the file is missing. placeMediaChildren keeps the
 * video view covering the media area. cleanupPlayer releases the player on stopPlayback and in the
 * destructor, and setAsWallpaper guards against overlapping requests with a flag and a disabled,
 * busy button.
 */
#include "screens/library/LocalWallpaperPreviewView.h"

#include "base/FileNames.h"
#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "core/LocalizationManager.h"
#include "kit/BorderedButton.h"
#include "platform/Scheduler.h"
#include "screens/library/LibraryActions.h"
#include "screens/library/LibraryServices.h"
#include "screens/library/LibraryThumbnails.h"
#include "screens/library/PreviewVideoView.h"

#include <QDebug>
#include <QFileInfo>
#include <QHBoxLayout>

namespace muralis {

LocalWallpaperPreviewView::LocalWallpaperPreviewView(const LibraryServices& services,
                                                     const LocalWallpaperItem& wallpaper, QWidget* parent)
    : LibraryPreviewSheet(services, wallpaper.name, BarPadding, parent)
    , m_wallpaper(wallpaper)
{
    setObjectName(QStringLiteral("localPreview"));
    auto* bar = makeBar();
    auto* actions = new QHBoxLayout(bar);
    actions->setContentsMargins(BarPadding, BarPadding, BarPadding, BarPadding);
    actions->addStretch(1);
    m_setButton = new BorderedButton(L(QStringLiteral("set_as_wallpaper")), BorderedButton::Prominence::prominent,
                                     BorderedButton::ControlSize::large, bar);
    connect(m_setButton, &QAbstractButton::clicked, this, [this] { setAsWallpaper(); });
    m_setButton->setObjectName(QStringLiteral("setAsWallpaperButton"));
    actions->addWidget(m_setButton);
    finishFrame(bar);
    // Placed once after the frame is built; m_video is still null, so only the base's children are
    // placed.
    placeMediaChildren();
}

LocalWallpaperPreviewView::~LocalWallpaperPreviewView()
{
    cleanupPlayer();
}

void LocalWallpaperPreviewView::loadMedia()
{
    if (m_wallpaper.isVideo)
        setupVideoPlayer();
    else
        loadPreviewImage();
}

void LocalWallpaperPreviewView::setupVideoPlayer()
{
    // Only a regular file is played: a missing path or a directory logs a warning and ends loading
    // without a player, so videoView() stays null.
    if (FileNames::kindOf(m_wallpaper.imagePath) != FileNames::Kind::regularFile) {
        qCWarning(lcScreens).noquote() << QStringLiteral("The video file does not exist: ")
                + quotedFileName(m_wallpaper.imagePath);
        setLoading(false);
        return;
    }
    m_video = new PreviewVideoView(m_services.scheduler, mediaArea());
    m_video->setObjectName(QStringLiteral("previewVideo"));
    // The video ignores the mouse, so clicks and presses go to the sheet beneath it.
    m_video->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_video, &PreviewVideoView::ready, this, [this] { setLoading(false); });
    connect(m_video, &PreviewVideoView::failed, this, [this](const QString& reason) {
        qCWarning(lcScreens).noquote() << QStringLiteral("The video does not play: ") + reason;
        setLoading(false);
    });
    // Sized before it is shown, so the video first appears at the media area's size.
    placeMediaChildren();
    m_video->show();
    m_video->play(m_wallpaper.imagePath);
}

void LocalWallpaperPreviewView::loadPreviewImage()
{
    const QString path = m_wallpaper.imagePath;
    // The ratio is read on the GUI thread and copied into the worker, then set on the decoded
    // image so it is drawn at logical size on high-density screens.
    const qreal ratio = devicePixelRatioF();
    const QSize bound = pictureBound();
    m_services.scheduler.runInBackground(
        this,
        [path, bound, ratio] {
            QImage image = LibraryThumbnails::decodeFitting(path, bound);
            image.setDevicePixelRatio(ratio);
            return image;
        },
        [this](QImage image) { showPicture(image); });
}

void LocalWallpaperPreviewView::cleanupPlayer()
{
    // A call for a picture, or a second call, returns here because the pointer is cleared below.
    if (!m_video)
        return;
    m_video->stop();
    m_video->hide();
    // The pointer is cleared at once, so videoView() and placeMediaChildren stop seeing the view
    // while its deletion is still pending.
    m_video->deleteLater();
    m_video = nullptr;
}

void LocalWallpaperPreviewView::setAsWallpaper()
{
    // One request at a time: presses while one runs are ignored.
    if (m_settingWallpaper)
        return;
    m_settingWallpaper = true;
    m_setButton->setEnabled(false);
    m_setButton->setBusy(true);
    // The result flag is ignored: success and failure alike clear the flag and bring the button
    // back.
    LibraryActions::setAsWallpaper(m_services, m_wallpaper.imagePath, this, [this](bool) {
        m_settingWallpaper = false;
        m_setButton->setBusy(false);
        m_setButton->setEnabled(true);
    });
}

void LocalWallpaperPreviewView::placeMediaChildren()
{
    LibraryPreviewSheet::placeMediaChildren();
    if (m_video)
        m_video->setGeometry(mediaArea()->rect());
}

} // namespace muralis
