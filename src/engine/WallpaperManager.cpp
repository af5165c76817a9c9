/*
 * Sets a wallpaper from a catalogue item or a local file, and follows each attempt as a Request
 * from beginRequest to one answer given by finish or cancel. The answer always goes through the
 * scheduler onto the main thread. A catalogue item uses, in order, the largest file the library
 * keeps of it, its record at the preferred resolution, a file in the default folder, or a
 * download. Still pictures are applied on a worker that sees only copies of the screens, the
 * shared cancel flag and the shared apply lock. While a video plays, the new picture is first
 * checked on a worker, so a refusal leaves the video running. Bursts of screen changes are folded
 * into one followScreens call on a worker.
 */
#include "engine/WallpaperManager.h"

#include "base/FileNames.h"
#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "catalog/DownloadAddress.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "engine/DisplayManager.h"
#include "engine/VideoWallpaperManager.h"
#include "platform/DesktopBackground.h"
#include "platform/MediaProbe.h"
#include "platform/PictureLimits.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>
#include <QPointer>

namespace muralis {

namespace {

// Resolution keys: preferredResolution returns one of them, and they are compared with
// DownloadRecord::resolution.
const QString kOriginal = QStringLiteral("original");
const QString kLarge2x = QStringLiteral("large2x");

// Targets overlap when either one covers every display or both name the same display id. For
// example, "all" and display 2 overlap, while display 1 and display 2 do not.
bool overlaps(const DisplayTarget& a, const DisplayTarget& b)
{
    return a.isAll() || b.isAll() || a.display().id == b.display().id;
}

using Result = WallpaperManager::Result;

// The size a picture is checked at, where its format can decode it smaller.
const QSize kCheckSize(320, 320);

// Whether the picture decodes, read on a worker. A format that Qt cannot read at all
// (HEIF without its plug-in) is left to the desktop, which may read it.
std::optional<QString> pictureProblem(const QString& path)
{
    // A missing, non-regular or unreadable file is answered with its text key before any reader
    // opens it.
    if (std::optional<QString> problem = WallpaperManager::fileProblem(path))
        return problem;
    // QImageReader keeps only the raw device pointer. The unique_ptr is declared first, so the
    // file outlives the reader.
    const std::unique_ptr<QFile> file = PictureLimits::stoppableFile(path);
    QImageReader reader(file.get());
    // A reader that the picture limits turn down is refused as an unsupported format, without
    // decoding anything.
    if (!PictureLimits::allows(reader, lcEngine))
        return QStringLiteral("unsupported_file_format");
    // A format that can decode at a smaller size is checked at one. For example, a 4000x3000
    // picture is read as 320x240. A size that is unknown, or no larger than 320 on either side, is
    // read in full.
    const QSize size = reader.size();
    if (size.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)
        && (size.width() > kCheckSize.width() || size.height() > kCheckSize.height()))
        reader.setScaledSize(size.scaled(kCheckSize, Qt::KeepAspectRatio));
    // Any non-null image counts as decoding; the pixels themselves are thrown away.
    if (!reader.read().isNull())
        return std::nullopt;
    // The suffix is lowercased so that "Photo.HEIC" is compared as "heic" with Qt's list of known
    // formats.
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    // Only when Qt reports an unsupported format and does not list the suffix at all is the file
    // let through. A known format that fails to decode is treated as corrupt.
    if (reader.error() == QImageReader::UnsupportedFormatError
        && !QImageReader::supportedImageFormats().contains(suffix)) {
        qCInfo(lcEngine).noquote() << QStringLiteral("Picture format not known here, left to the desktop: ")
                + quotedFileName(path);
        return std::nullopt;
    }
    qCWarning(lcEngine).noquote() << QStringLiteral("Picture does not decode: ") + quotedFileName(path)
            + QStringLiteral(" (") + reader.errorString() + QLatin1Char(')');
    return QStringLiteral("file_corrupted_empty");
}

} // namespace

// Whether the file at `path` can be read at all: the key of the text that says why not.
std::optional<QString> WallpaperManager::fileProblem(const QString& path)
{
    // By the name's own bytes: Qt's file classes cannot reach a name that is not UTF-8.
    const FileNames::Kind kind = FileNames::kindOf(path);
    // The checks run in this order: missing, then not a regular file, then not readable. Only the
    // first problem found is reported.
    if (kind == FileNames::Kind::missing)
        return QStringLiteral("file_not_exist");
    if (kind != FileNames::Kind::regularFile)
        return QStringLiteral("not_a_regular_file");
    if (!FileNames::isReadable(path))
        return QStringLiteral("file_not_readable");
    return std::nullopt;
}

// An empty completion yields a handler that does nothing. A cancelled result reaches the
// completion as false with the "cancelled" text, because succeeded() is true only for set and
// waitingForDownload.
WallpaperManager::ResultHandler WallpaperManager::reportingTo(Completion completion)
{
    return [completion = std::move(completion)](const Result& result) {
        if (completion)
            completion(result.succeeded(), result.message);
    };
}

// m_applyLock is shared so that worker lambdas holding a copy keep the mutex alive even after the
// manager is gone.
WallpaperManager::WallpaperManager(DisplayManager& displays, VideoWallpaperManager& video,
                                   DesktopBackground& background, MediaProbe& probe, WallpaperLibrary& library,
                                   GlobalNotificationManager& notices, Scheduler& scheduler, QString defaultFolder,
                                   QObject* parent)
    : QObject(parent)
    , m_displays(displays)
    , m_video(video)
    , m_background(background)
    , m_probe(probe)
    , m_library(library)
    , m_notices(notices)
    , m_scheduler(scheduler)
    , m_defaultFolder(std::move(defaultFolder))
    , m_applyLock(std::make_shared<QMutex>())
{
    // With this manager as the context, download endings stop arriving once it is destroyed.
    m_library.followDownloads(this, [this](const DownloadOutcome& outcome) { handleDownloadCompleted(outcome); });
    // The Cancel button on the setting notice reaches every request parked for a download.
    connect(&m_notices, &GlobalNotificationManager::settingWallpaperCancelRequested, this,
            &WallpaperManager::cancelWaitingRequests);
    connect(&m_displays, &DisplayManager::screenConfigurationChanged, this, &WallpaperManager::screensChanged);
}

// std::exchange returns the old flag. The first signal sets it and schedules the work, and later
// signals return until that task clears it.
void WallpaperManager::screensChanged()
{
    // One change of the screens comes as several signals: the desktop follows the
    // screens once, as they are in a later turn.
    if (std::exchange(m_screensChangePending, true))
        return;
    m_scheduler.runOnMain(this, [this] {
        // The flag is cleared before the screens are read, so a change that arrives during this
        // pass schedules one more.
        m_screensChangePending = false;
        // The screens are read on the main thread; the worker gets a copy of the list.
        const QList<Displays::Screen> screens = m_displays.screens(DisplayTarget::all());
        DesktopBackground* background = &m_background; // a platform facility, made for use from workers
        const std::shared_ptr<QMutex> lock = m_applyLock;
        m_scheduler.runInBackground(
            this,
            [screens, background, lock] {
                // Taking the same lock as image application keeps followScreens from interleaving
                // with setImageAmong.
                QMutexLocker locked(lock.get());
                return background->followScreens(screens);
            },
            [](const std::optional<QString>& error) {
                if (error)
                    qCWarning(lcEngine).noquote()
                        << QStringLiteral("The desktop's picture cannot follow the screens: ") + *error;
            });
    });
}

// The list is emptied before the loop, so each cancel finds no other live request. Every request
// that showed the notice then hides it, and deliver still reaches the callers after the manager is
// gone.
WallpaperManager::~WallpaperManager()
{
    // Every caller still hears once; nothing scheduled for this manager runs any more.
    const QList<RequestPtr> live = std::exchange(m_liveRequests, {});
    for (const RequestPtr& request : live)
        cancel(request);
}

const QStringList& WallpaperManager::defaultFolderVideoExtensions()
{
    // The default folder is searched with these extensions in this order, and the first file found
    // wins: "mp4" before "mov".
    static const QStringList list{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("avi")};
    return list;
}

const QStringList& WallpaperManager::defaultFolderImageExtensions()
{
    static const QStringList list{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                  QStringLiteral("webp")};
    return list;
}

const QStringList& WallpaperManager::localVideoExtensions()
{
    // The local lists are wider than the default-folder lists; setLocalFileAsWallpaper chooses
    // video or image by them.
    static const QStringList list{QStringLiteral("mp4"), QStringLiteral("mov"),  QStringLiteral("avi"),
                                  QStringLiteral("mkv"), QStringLiteral("webm"), QStringLiteral("m4v")};
    return list;
}

const QStringList& WallpaperManager::localImageExtensions()
{
    static const QStringList list{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                  QStringLiteral("tiff"), QStringLiteral("bmp"),  QStringLiteral("gif"),
                                  QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("heif")};
    return list;
}

// ---- Requests ----

WallpaperManager::RequestPtr WallpaperManager::beginRequest(const DisplayTarget& target, bool video, Finish finish,
                                                            ResultHandler completion)
{
    // Generations only grow and serve to name requests in the log.
    auto request = std::make_shared<Request>(target);
    request->video = video;
    request->finishKind = finish;
    request->completion = std::move(completion);
    request->generation = m_nextGeneration++;
    // The newest request decides what the screens it covers show.
    const QList<RequestPtr> live = m_liveRequests;
    for (const RequestPtr& older : live) {
        // A new video replaces every live request, and any live video is replaced by any new
        // request. Two still pictures replace each other only when their targets overlap, so
        // pictures on displays 1 and 2 both stay live.
        if (video || older->video || overlaps(target, older->target)) {
            qCInfo(lcEngine).noquote()
                << QStringLiteral("Request %1 replaced by request %2").arg(older->generation).arg(request->generation);
            cancel(older);
        }
    }
    // The new request is added after the cancels, so it never cancels itself.
    m_liveRequests.append(request);
    return request;
}

void WallpaperManager::cancel(const RequestPtr& request)
{
    // The finished flag makes a second cancel, or a cancel after finish, a no-op, so the caller
    // hears only once.
    if (request->finished)
        return;
    *request->cancelled = true;
    // The map is keyed by item id, so the request is found by a scan of its values.
    for (auto it = m_pendingRequests.begin(); it != m_pendingRequests.end(); ++it) {
        if (it.value() == request) {
            m_pendingRequests.erase(it);
            break;
        }
    }
    // A video that is still loading for it would otherwise appear after the newer request.
    if (request->videoStarted)
        m_video.stopVideoWallpaper();
    request->finished = true;
    request->timeout.cancel();
    m_liveRequests.removeAll(request);
    // The notice ends with the last request that showed it: left up, it would keep
    // the window dimmed and blocked.
    const bool noticeStillShown = std::any_of(m_liveRequests.cbegin(), m_liveRequests.cend(),
                                              [](const RequestPtr& live) { return live->showsNotice; });
    if (request->showsNotice && !noticeStillShown)
        m_notices.hideSettingWallpaper();
    // The completion is moved out, so it cannot be called again.
    deliver(std::exchange(request->completion, {}), Result{Result::Outcome::cancelled, L(QStringLiteral("cancelled"))});
}

void WallpaperManager::finish(const RequestPtr& request, Result result)
{
    // The same guard as in cancel: the first ending wins.
    if (request->finished)
        return;
    request->finished = true;
    request->timeout.cancel();
    m_liveRequests.removeAll(request);
    const bool set = result.outcome == Result::Outcome::set;

    // The setting notice goes at once; the caller shows the outcome, and a success
    // notice never holds the window.
    switch (request->finishKind) {
    case Finish::plain:
        break;
    case Finish::downloadedItem:
        m_notices.hideSettingWallpaper();
        if (set)
            result.message.reset();
        break;
    case Finish::justDownloaded:
        m_notices.hideSettingWallpaper();
        if (set)
            result.message = L(request->video ? QStringLiteral("video_wallpaper_set_success")
                                              : QStringLiteral("wallpaper_set_success"));
        break;
    }
    deliver(std::exchange(request->completion, {}), std::move(result));
}

void WallpaperManager::deliver(ResultHandler handler, Result result)
{
    // An empty handler has nothing to hear, and nothing is scheduled for it.
    if (!handler)
        return;
    // A null context makes the answer run even when this manager has been destroyed by then.
    m_scheduler.runOnMain(nullptr, [handler = std::move(handler), result = std::move(result)] { handler(result); });
}

void WallpaperManager::showSettingNotice(const RequestPtr& request, const QString& message, bool cancellable)
{
    // cancel reads this flag to decide whether the notice goes with the request.
    request->showsNotice = true;
    m_notices.showSettingWallpaper(message, cancellable);
}

void WallpaperManager::cancelWaitingRequests()
{
    // The requests and their download ids are collected before any cancel erases entries from the
    // map.
    const QList<RequestPtr> waiting = m_pendingRequests.values();
    QStringList downloads;
    // A download id is the item id, "_" and the resolution, for example "123_large2x", matching
    // the library's form.
    for (auto it = m_pendingRequests.cbegin(); it != m_pendingRequests.cend(); ++it)
        downloads.append(it.key() + QLatin1Char('_') + it.value()->resolution);
    for (const RequestPtr& request : waiting) {
        qCInfo(lcEngine).noquote() << QStringLiteral("Request %1 cancelled by the user").arg(request->generation);
        cancel(request);
    }
    // The requests are gone first, so the end of their downloads finds nobody waiting.
    for (const QString& downloadId : std::as_const(downloads))
        m_library.cancelDownload(downloadId);
}

// ---- Online items ----

QString WallpaperManager::preferredResolution(const WallpaperItem& item, const DisplayTarget& target) const
{
    // Only the first screen of the target decides. With no screen at all, the original is taken.
    const QList<Displays::Screen> screens = m_displays.screens(target);
    if (screens.isEmpty())
        return kOriginal;
    // Screen geometry is in device pixels already.
    const qint64 width = screens.constFirst().geometry.width();
    // The sides are widened to qint64 so that the area products below cannot overflow int.
    const qint64 height = screens.constFirst().geometry.height();
    // A video item takes the original as soon as any of its files covers the screen's area. For
    // example, a 3840x2160 file (8,294,400 pixels) covers a 2560x1440 screen (3,686,400). A
    // missing side counts as 0.
    if (item.isVideo && item.videoFiles) {
        for (const PexelsVideoFile& file : *item.videoFiles) {
            if (file.width.value_or(0) * file.height.value_or(0) >= width * height)
                return kOriginal;
        }
    }
    // A screen no larger than 1920x1080 gets "large2x"; for example, 2560x1440 gets "original".
    return (width > LargeScreenWidth || height > LargeScreenHeight) ? kOriginal : kLarge2x;
}

void WallpaperManager::setWallpaper(const Source& source, const DisplayTarget& target, ResultHandler done)
{
    // The variant has two alternatives, so anything that is not an item is a LocalFile.
    if (const auto* item = std::get_if<WallpaperItem>(&source))
        setCatalogueItem(*item, target, std::move(done));
    else
        setLocalFileAsWallpaper(std::get<LocalFile>(source).path, target, std::move(done));
}

void WallpaperManager::setCatalogueItem(const WallpaperItem& item, const DisplayTarget& target,
                                        ResultHandler completion)
{
    // The resolution is chosen now and carried into the wait, even if the screens change before
    // the records are read.
    const QString resolution = preferredResolution(item, target);
    qCInfo(lcEngine).noquote() << QStringLiteral("Setting wallpaper: ") + item.id + QStringLiteral(", resolution: ")
            + resolution;
    if (!m_library.isLoaded()) {
        // Before its records are read the library knows no file: the request takes its
        // place among the others now and looks for the file once they are read.
        qCInfo(lcEngine).noquote() << QStringLiteral("Waiting for the library to load");
        const RequestPtr request = beginRequest(target, item.isVideo, Finish::downloadedItem, std::move(completion));
        showSettingNotice(request, L(QStringLiteral("setting_wallpaper_please_wait")));
        // The lambda holds the request, which stays alive while it waits. The manager as context
        // drops the work if the manager goes first.
        m_library.whenLoaded(this,
                             [this, item, request, resolution] { setWallpaperOnceLoaded(item, request, resolution); });
        return;
    }
    // A file the person already has, at whatever size they chose, is the wallpaper:
    // a download of another size would take its place in the library.
    if (const std::optional<QString> kept = keptDownload(item)) {
        const RequestPtr request = beginRequest(target, item.isVideo, Finish::downloadedItem, std::move(completion));
        showSettingNotice(request, L(QStringLiteral("setting_wallpaper_please_wait")));
        setFoundFile(item, request, *kept);
        return;
    }
    const bool downloaded = m_library.isDownloaded(item, resolution);
    qCInfo(lcEngine).noquote() << QStringLiteral("Is downloaded: ")
            + (downloaded ? QStringLiteral("true") : QStringLiteral("false"));
    // Without a record, the download road takes over and begins its own request.
    if (!downloaded) {
        downloadAndSetWallpaper(item, target, resolution, std::move(completion));
        return;
    }
    const std::optional<QString> file = findLocalWallpaperFile(item, resolution);
    // A record whose file cannot be found fails at once without beginning a request, so no older
    // request is cancelled and no notice is shown.
    if (!file) {
        deliver(std::move(completion), Result::failedWith(L(QStringLiteral("local_wallpaper_file_not_found"))));
        return;
    }
    // A request begins, replacing older overlapping ones, only once a file is in hand.
    const RequestPtr request = beginRequest(target, item.isVideo, Finish::downloadedItem, std::move(completion));
    showSettingNotice(request, L(QStringLiteral("setting_wallpaper_please_wait")));
    if (item.isVideo)
        runVideo(request, *file);
    else
        runImage(request, *file);
}

void WallpaperManager::setWallpaperOnceLoaded(const WallpaperItem& item, const RequestPtr& request,
                                              const QString& resolution)
{
    // The request may have been cancelled while the records were read, by a newer request or by
    // the destructor.
    if (request->finished)
        return;
    if (const std::optional<QString> kept = keptDownload(item)) {
        setFoundFile(item, request, *kept);
        return;
    }
    const bool downloaded = m_library.isDownloaded(item, resolution);
    qCInfo(lcEngine).noquote() << QStringLiteral("Is downloaded: ")
            + (downloaded ? QStringLiteral("true") : QStringLiteral("false"));
    if (!downloaded) {
        // The request was begun as a downloadedItem. Switching it makes a success after the
        // download carry the success text.
        request->finishKind = Finish::justDownloaded;
        downloadThenSet(item, request, resolution);
        return;
    }
    const std::optional<QString> file = findLocalWallpaperFile(item, resolution);
    if (!file) {
        // The request already exists here, so it is finished rather than answered with deliver.
        finish(request, Result::failedWith(L(QStringLiteral("local_wallpaper_file_not_found"))));
        return;
    }
    if (item.isVideo)
        runVideo(request, *file);
    else
        runImage(request, *file);
}

std::optional<QString> WallpaperManager::keptDownload(const WallpaperItem& item) const
{
    const QList<WallpaperLibrary::DownloadRecord> records = m_library.downloadedItems();
    std::optional<WallpaperLibrary::DownloadRecord> largest;
    // A record of unknown size counts as area 0 and is kept only when no other candidate has a
    // valid size.
    const auto area = [](const QSize& size) { return size.isValid() ? qint64(size.width()) * size.height() : 0; };
    for (const WallpaperLibrary::DownloadRecord& record : records) {
        // Only records of this item whose file exists on disk are candidates, whatever their
        // resolution.
        if (record.originalId != item.id || record.filePath.isEmpty() || !QFileInfo(record.filePath).isFile())
            continue;
        // The strict comparison keeps the earlier record on a tie. For example, 1280x720 (921,600)
        // loses to 3840x2160 (8,294,400).
        if (!largest || area(record.pixelSize) > area(largest->pixelSize))
            largest = record;
    }
    if (!largest)
        return std::nullopt;
    qCInfo(lcEngine).noquote() << QStringLiteral("Using the kept download of ") + item.id + QStringLiteral(": ")
            + quotedFileName(largest->filePath);
    return largest->filePath;
}

std::optional<QString> WallpaperManager::findLocalWallpaperFile(const WallpaperItem& item,
                                                                const QString& resolution) const
{
    qCDebug(lcEngine).noquote() << QStringLiteral("Looking for the downloaded file of ") + item.id
            + QStringLiteral(" at ") + resolution;
    const QList<WallpaperLibrary::DownloadRecord> records = m_library.downloadedItems();
    // The first record in the library's order with the same id and resolution is taken.
    auto match = std::find_if(records.cbegin(), records.cend(), [&](const WallpaperLibrary::DownloadRecord& r) {
        return r.originalId == item.id && r.resolution == resolution;
    });
    if (match != records.cend()) {
        // A record whose file is gone falls through to the default folder instead of failing.
        if (!match->filePath.isEmpty() && QFileInfo(match->filePath).isFile()) {
            qCDebug(lcEngine).noquote() << QStringLiteral("Found the download ") + quotedFileName(match->filePath);
            return match->filePath;
        }
        qCWarning(lcEngine).noquote() << QStringLiteral("A download record names a file that is missing: ")
                + quotedFileName(match->filePath);
    } else {
        qCDebug(lcEngine).noquote() << QStringLiteral("No download record among ") + QString::number(records.size())
                + QStringLiteral(" matches");
        // These lines are only for the log and do not change the answer.
        for (const WallpaperLibrary::DownloadRecord& r : records) {
            if (r.originalId == item.id)
                qCDebug(lcEngine).noquote()
                    << QStringLiteral("The item is downloaded at another resolution: ") + r.resolution;
        }
    }

    // The id names a file here, so it must be a catalogue id and nothing else.
    if (!m_defaultFolder.isEmpty() && DownloadAddress::isCatalogueId(item.id)) {
        const QDir folder(m_defaultFolder);
        qCDebug(lcEngine).noquote() << QStringLiteral("Looking in the default folder ") + quotedFileName(folder.path());
        // The kind of the item chooses the extension list, so a video item never finds a picture
        // of the same name.
        const QStringList& extensions = item.isVideo ? defaultFolderVideoExtensions() : defaultFolderImageExtensions();
        for (const QString& extension : extensions) {
            const QString path = folder.filePath(item.id + QLatin1Char('.') + extension);
            if (QFileInfo(path).isFile()) {
                qCDebug(lcEngine).noquote()
                    << QStringLiteral("Found it in the default folder: ") + quotedFileName(path);
                return path;
            }
        }
    }
    qCDebug(lcEngine).noquote() << QStringLiteral("No downloaded file of ") + item.id;
    return std::nullopt;
}

// ---- Still images ----

void WallpaperManager::checkBeforeVideoStops(const RequestPtr& request, std::function<std::optional<Refusal>()> check,
                                             std::function<void()> proceed)
{
    qCInfo(lcEngine).noquote() << QStringLiteral("Checking the new wallpaper before the video wallpaper stops");
    // With the manager as context, the answer is dropped if the manager is gone.
    m_scheduler.runInBackground(
        this, std::move(check), [this, request, proceed = std::move(proceed)](std::optional<Refusal> refusal) {
            // A request that ended during the check, because a newer one took over, ignores the
            // answer.
            if (request->finished)
                return;
            if (refusal) {
                qCWarning(lcEngine).noquote()
                    << QStringLiteral("The video wallpaper plays on: the new wallpaper failed "
                                      "its check")
                        + (refusal->detail.isEmpty() ? QString() : QStringLiteral(": ") + refusal->detail);
                // The message is the key's text, with the desktop's words added when the desktop
                // gave any.
                finish(request,
                       Result::failedWith(refusal->detail.isEmpty() ? L(refusal->key)
                                                                    : labelledValue(L(refusal->key), refusal->detail)));
                return;
            }
            proceed();
        });
}

bool WallpaperManager::desktopTakesFile(const QString& path) const
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    // A video suffix answers true without asking the desktop. For example, "clip.MKV" is
    // lowercased to "mkv".
    return localVideoExtensions().contains(suffix) || !m_background.refusesFile(path);
}

void WallpaperManager::runImage(const RequestPtr& request, const QString& filePath)
{
    // With no video playing, nothing needs protecting, and the picture goes straight to the apply
    // step unchecked.
    if (m_video.wallpaperWindows().isEmpty()) {
        applyImageInBackground(request, filePath);
        return;
    }
    // Everything that could turn the picture down is asked first: the file, the
    // picture, the screens, and the desktop's own rules. Then the picture is set, and
    // only the displays whose desktop took it lose their video.
    const QList<Displays::Screen> screens = m_displays.screens(request->target);
    DesktopBackground* background = &m_background; // a platform facility, made for use from workers
    checkBeforeVideoStops(
        request,
        [filePath, screens, background]() -> std::optional<Refusal> {
            if (std::optional<QString> problem = pictureProblem(filePath))
                return Refusal(*problem);
            if (screens.isEmpty())
                return Refusal(QStringLiteral("no_available_screens"));
            for (const Displays::Screen& screen : screens) {
                // Screens without area are skipped here as they are when applying, so they cannot
                // refuse the picture.
                if (!screen.hasArea())
                    continue;
                if (std::optional<QString> refused = background->refusal(filePath, screen))
                    return Refusal(QStringLiteral("wallpaper_set_failed"), *refused);
            }
            return std::nullopt;
        },
        [this, request, filePath] { applyImageInBackground(request, filePath); });
}

void WallpaperManager::applyImageInBackground(const RequestPtr& request, const QString& filePath)
{
    // Reached after a check on a worker, so the request may have ended in between.
    if (request->finished)
        return;
    struct Texts {
        QString fileNotExist, fileNotReadable, noScreens, setFailed;
    };
    // The texts are looked up before the worker starts, so the worker only carries finished
    // strings.
    const Texts texts{L(QStringLiteral("file_not_exist")), L(QStringLiteral("file_not_readable")),
                      L(QStringLiteral("no_available_screens")), L(QStringLiteral("wallpaper_set_failed"))};
    // Screens are read here, on the main thread; the worker gets copies.
    const QList<Displays::Screen> screens = m_displays.screens(request->target);
    // Every screen is passed along with each target screen; setImageAmong receives both.
    const QList<Displays::Screen> allScreens = m_displays.screens(DisplayTarget::all());
    DesktopBackground* background = &m_background; // a platform facility, made for use from workers
    const std::shared_ptr<QMutex> lock = m_applyLock;
    const std::shared_ptr<std::atomic_bool> cancelled = request->cancelled;

    // What the desktop made of the picture: the screens that show it now, and the answer.
    struct Applied {
        std::optional<Result> result; // none: a newer request took the screens
        QList<quint32> shown;
    };
    // The worker sees copies and the cancel flag only; the answer is handed over on the main thread.
    m_scheduler.runInBackground(
        this,
        [=]() -> Applied {
            // The file is checked again at apply time, on the worker, before the lock is taken.
            if (FileNames::kindOf(filePath) != FileNames::Kind::regularFile)
                return {Result::failedWith(texts.fileNotExist), {}};
            if (!FileNames::isReadable(filePath))
                return {Result::failedWith(texts.fileNotReadable), {}};
            if (screens.isEmpty())
                return {Result::failedWith(texts.noScreens), {}};

            // The lock is held across all screens, so two applications, or an application and
            // followScreens, do not interleave.
            QMutexLocker locked(lock.get());
            Applied applied;
            for (const Displays::Screen& screen : screens) {
                // A result left empty tells the main-thread side to finish nothing: cancel has
                // already answered.
                if (*cancelled)
                    return applied; // a newer request has the screens now; this one has had its answer
                if (!screen.hasArea()) {
                    qCInfo(lcEngine).noquote() << QStringLiteral("Skipping a screen without area: ") + screen.name;
                    continue;
                }
                // The first error ends the loop. Screens set before it stay in shown, so with
                // three screens and a failure on the second, shown holds the first screen's number
                // and the result is failed.
                if (const std::optional<QString> error = background->setImageAmong(filePath, screen, allScreens)) {
                    qCWarning(lcEngine).noquote() << QStringLiteral("Cannot set the wallpaper: ") + *error;
                    applied.result = Result::failedWith(labelledValue(texts.setFailed, *error));
                    return applied;
                }
                qCInfo(lcEngine).noquote() << QStringLiteral("Wallpaper set on screen ") + screen.name;
                applied.shown.append(screen.number);
            }
            applied.result = Result::wasSet();
            return applied;
        },
        [this, request](Applied applied) {
            // Here the apply step has answered on the main thread. A request that a newer one
            // cancelled meanwhile touches neither the video nor the answer.
            if (request->finished)
                return; // a newer request decides what the screens show
            // The video gives way only where the desktop took the picture; where it
            // turned it down, the video plays on, and stays remembered.
            const bool everywhere
                = request->target.isAll() && applied.result && applied.result->outcome == Result::Outcome::set;
            if (!applied.shown.isEmpty() || everywhere)
                m_video.stillPictureShown(applied.shown, everywhere);
            // A result is missing only when the cancel flag stopped the worker, and that request
            // has already had its answer.
            if (applied.result)
                finish(request, std::move(*applied.result));
        });
}

} // namespace muralis
