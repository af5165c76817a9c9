#pragma once

#include "catalog/DownloadOutcome.h"
#include "catalog/WallpaperItem.h"
#include "engine/DisplayTarget.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/WallpaperLibrary.h"
#include "platform/Scheduler.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace muralis {

class DesktopBackground;
class DisplayManager;
class GlobalNotificationManager;
class MediaProbe;

// The one way to set a wallpaper (`setWallpaper`): an online item on a display
// target (downloaded first when needed) or a local file, as a still image or as a
// video. The user follows a request through the "setting_wallpaper" notice; the
// caller hears its outcome exactly once, on the main thread in a later turn, as a
// typed Result (`reportingTo` turns it into a success flag and a message).
//
// A newer request wins over an older one that it overlaps (same screens, or a video
// on either side): the older one ends as cancelled instead of changing the desktop
// after the newer one.
//
// A video that plays goes only for a wallpaper that can take its place: the new
// picture must decode, the new video must hold a video stream. A request that
// fails that check leaves the video playing, and remembered. A still picture is set
// before any video stops, and only the displays whose desktop took it lose their
// video: where the desktop turns it down, the video plays on, remembered.
class WallpaperManager final : public QObject {
    Q_OBJECT
public:
    // How a request ended.
    struct Result {
        enum class Outcome {
            set,                // the wallpaper shows
            waitingForDownload, // the item's download runs and the wallpaper follows when it ends
            cancelled,          // a newer request took over its screens
            failed,             // `message` says why
        };
        Outcome outcome = Outcome::failed;
        // Localised: the reason of a failure; with `set`, a text the caller may show.
        std::optional<QString> message;

        bool succeeded() const { return outcome == Outcome::set || outcome == Outcome::waitingForDownload; }

        static Result wasSet(std::optional<QString> message = std::nullopt)
        {
            return {Outcome::set, std::move(message)};
        }
        static Result failedWith(std::optional<QString> message) { return {Outcome::failed, std::move(message)}; }
    };
    using ResultHandler = std::function<void(const Result& result)>;
    // The answer as a success flag and a message (a cancelled request: false and the
    // text of "cancelled"); for callers that only report it.
    using Completion = std::function<void(bool success, std::optional<QString> message)>;
    static ResultHandler reportingTo(Completion completion);

    // A request waiting for its item's download.
    struct PendingWallpaperSetting {
        DisplayTarget displayTarget = DisplayTarget::all();
        QString resolution; // the download this request waits for
    };

    static constexpr Scheduler::Duration VideoStopDelay{800};
    static constexpr Scheduler::Duration VideoSetupTimeout{10000};
    static constexpr qint64 LargeScreenWidth = 1920;
    static constexpr qint64 LargeScreenHeight = 1080;

    // `defaultFolder` is searched for "<item id>.<extension>" when the library has no file.
    // `probe` checks a new video before a playing one stops.
    WallpaperManager(DisplayManager& displays, VideoWallpaperManager& video, DesktopBackground& background,
                     MediaProbe& probe, WallpaperLibrary& library, GlobalNotificationManager& notices,
                     Scheduler& scheduler, QString defaultFolder, QObject* parent = nullptr);
    ~WallpaperManager() override;

    // A file on this computer, set as a video or a still image by its extension.
    struct LocalFile {
        QString path;
    };
    // What a request sets: an online catalogue item (its downloaded file at the
    // resolution the target's first screen needs, downloaded first when the library
    // has none) or a local file.
    using Source = std::variant<WallpaperItem, LocalFile>;

    // Sets the source on `target`. An item waits for the library's records when they
    // are not read yet, takes the file the library keeps of it at any size (the
    // largest, should there be several), else looks for its file at the resolution
    // its screens need in the library and then in the default folder, downloading it
    // only when the library keeps none; it shows the setting notice until the outcome; a local file is checked
    // first (it must be a non-empty regular file that can be read, of a kind shown by
    // its extension) and shows no notice: its caller shows one when it wants one.
    void setWallpaper(const Source& source, const DisplayTarget& target, ResultHandler done);
    // "original" or "large2x": what the first screen of `target` needs of the item.
    QString preferredResolution(const WallpaperItem& item, const DisplayTarget& target) const;
    // Why a remembered video was forgotten at start.
    enum class LostVideo { gone, notMedia, notFile, cutShort };
    using VideoLost = std::function<void(const QString& filePath, LostVideo why)>;
    // Plays the remembered video wallpaper again (at start), on the display it played
    // on, paused or muted as the user left it. Its file is looked at on a worker
    // first: a download of another copy of the library (a home copied elsewhere) is
    // remembered as this library's copy; one that is gone, is no regular file (a FIFO,
    // a device, a folder), holds no video or is cut short is forgotten, and `lost` is
    // told its path and why; one that cannot be reached now (a drive not mounted, no
    // permission) stays remembered and is tried again at the next start. A video
    // remembered for a display that is not attached now stays remembered for a later
    // start.
    void restoreVideoWallpaper(VideoLost lost, ResultHandler done = {});
    // Whether the desktop's rules for files (the characters of a name) let it show
    // the picture at `path`; a video is always shown by the program itself. Any thread.
    bool desktopTakesFile(const QString& path) const;
    // The item's file on disk: its library record's, else one in the default folder.
    std::optional<QString> findLocalWallpaperFile(const WallpaperItem& item, const QString& resolution) const;
    // The user's "Cancel" on the setting notice: every request that waits for a
    // download ends as cancelled, and so does the download it waits for, whose
    // partial file goes.
    void cancelWaitingRequests();

    // Whether a request waits for a download of the item with this id, and which.
    bool hasPendingSetting(const QString& itemId) const { return m_pendingRequests.contains(itemId); }
    std::optional<PendingWallpaperSetting> pendingSetting(const QString& itemId) const;

    // The key of the text that says why the file at `path` cannot be read at all
    // ("file_not_exist", "file_not_readable"); none when it can. Any thread.
    static std::optional<QString> fileProblem(const QString& path);

    static const QStringList& defaultFolderVideoExtensions();
    static const QStringList& defaultFolderImageExtensions();
    static const QStringList& localVideoExtensions();
    static const QStringList& localImageExtensions();

private:
    // How the setting notice and the caller's message go with the outcome of a road.
    enum class Finish { plain, downloadedItem, justDownloaded };
    // One request from its start to its single answer.
    struct Request {
        explicit Request(DisplayTarget t) : target(std::move(t)) {}
        DisplayTarget target;
        bool video = false;
        Finish finishKind = Finish::plain;
        QString resolution; // the download it waits for, while parked
        ResultHandler completion;
        quint64 generation = 0;
        bool finished = false;
        bool videoStarted = false; // handed to the video wallpaper, no answer yet
        VideoWallpaperManager::StartOptions videoOptions;
        bool showsNotice = false; // has put up the setting notice
        // Read by the worker that applies an image.
        std::shared_ptr<std::atomic_bool> cancelled = std::make_shared<std::atomic_bool>(false);
        TaskHandle timeout;
    };
    using RequestPtr = std::shared_ptr<Request>;

    RequestPtr beginRequest(const DisplayTarget& target, bool video, Finish finish, ResultHandler completion);
    void finish(const RequestPtr& request, Result result);
    // Hands `result` to `handler` on the main thread in a later turn, also when this
    // manager is gone by then.
    void deliver(ResultHandler handler, Result result);
    // Ends an older request that a newer one replaces; its setting notice goes
    // unless another live request shows it too.
    void cancel(const RequestPtr& request);
    // `cancellable`: the request waits for a download, which the user may end.
    void showSettingNotice(const RequestPtr& request, const QString& text, bool cancellable = false);

    // Why a new wallpaper cannot take the place of the video that plays: the key of
    // a text, and the desktop's own words when it was the desktop that turned it down.
    struct Refusal {
        Refusal(QString textKey, QString desktopWords = {}) // implicit: a key alone is a refusal
            : key(std::move(textKey))
            , detail(std::move(desktopWords))
        {}
        QString key;
        QString detail;
    };
    // Runs `check` on a worker (it answers a refusal, or nothing), and `proceed` on
    // the main thread when the new wallpaper passed it; a refusal ends the request
    // and the video plays on.
    void checkBeforeVideoStops(const RequestPtr& request, std::function<std::optional<Refusal>()> check,
                               std::function<void()> proceed);
    void runImage(const RequestPtr& request, const QString& filePath);
    void applyImageInBackground(const RequestPtr& request, const QString& filePath);
    void runVideo(const RequestPtr& request, const QString& filePath);
    // The remembered video, found playable, on the display it played on.
    void playRememberedVideo(const RememberedVideoWallpaper& video, const ResultHandler& done);
    void startNewVideoWallpaper(const RequestPtr& request, const QString& filePath);
    void handleVideoSetupResult(const RequestPtr& request, bool success);
    void handleVideoSetupTimeout(const RequestPtr& request);

    // The roads of `setWallpaper`.
    void setCatalogueItem(const WallpaperItem& item, const DisplayTarget& target, ResultHandler done);
    void setLocalFileAsWallpaper(const QString& filePath, const DisplayTarget& target, ResultHandler done);
    // Parks the request and starts the item's download (or waits for the one running).
    void downloadAndSetWallpaper(const WallpaperItem& item, const DisplayTarget& target, const QString& resolution,
                                 ResultHandler done);
    void setWallpaperOnceLoaded(const WallpaperItem& item, const RequestPtr& request, const QString& resolution);
    // The largest file the library keeps of the item, at whatever size it was downloaded.
    std::optional<QString> keptDownload(const WallpaperItem& item) const;
    void downloadThenSet(const WallpaperItem& item, const RequestPtr& request, const QString& resolution);
    void park(const WallpaperItem& item, const RequestPtr& request, const QString& resolution);
    void handleDownloadCompleted(const DownloadOutcome& outcome);
    void setFoundFile(const WallpaperItem& item, const RequestPtr& request, const QString& filePath);

    // The screens changed: a picture composed across them is made again for them.
    void screensChanged();

    DisplayManager& m_displays;
    VideoWallpaperManager& m_video;
    DesktopBackground& m_background;
    MediaProbe& m_probe;
    WallpaperLibrary& m_library;
    GlobalNotificationManager& m_notices;
    Scheduler& m_scheduler;
    QString m_defaultFolder;

    QHash<QString, RequestPtr> m_pendingRequests; // parked requests, under their item's id
    QList<RequestPtr> m_liveRequests;             // every request that has not finished
    quint64 m_nextGeneration = 1;
    bool m_screensChangePending = false;
    std::shared_ptr<QMutex> m_applyLock; // one image application at a time
};

} // namespace muralis
