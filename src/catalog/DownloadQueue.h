#pragma once

#include "catalog/DownloadOutcome.h"
#include "catalog/DownloadTransfer.h"
#include "catalog/DownloadedItem.h"
#include "catalog/WallpaperItem.h"
#include "core/DownloadStats.h"
#include "core/TransferRate.h"
#include "platform/Displays.h"
#include "platform/FileProblem.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace muralis {

class DownloadJournal;
class LibraryStore;
class MediaProbe;
class Scheduler;

// The library's running downloads: fetches an item at a chosen resolution, checks
// and places the finished file with its thumbnail, and hands its record to the
// library store. It tells what happens through typed signals only (a download began,
// how far it is, how it ended); what a person sees of it is up to whoever follows
// them. Every download started ends with downloadFinished(). Everything is called
// and published on the main thread.
class DownloadQueue final : public QObject {
    Q_OBJECT
public:
    // How a transfer's failure is told to a person (a library download's or a preview's).
    static QString downloadErrorMessage(const DownloadTransfer::Outcome& outcome, bool isVideo);
    // While a transfer runs, its progress (the time spent, the speed and the time
    // left) is told this often, also when nothing arrives.
    static constexpr std::chrono::milliseconds ProgressTickInterval{1000};

    // The main screen now, none without one: the program's display service answers.
    using MainScreen = std::function<std::optional<Displays::Screen>()>;

    // `library` keeps what the downloads bring; `mainScreen` tells the main screen's
    // size; `probe` tells whether a downloaded video holds one. Without `network` the
    // queue makes its own.
    DownloadQueue(LibraryStore& library, Scheduler& scheduler, MainScreen mainScreen, MediaProbe& probe,
                  QNetworkAccessManager* network = nullptr, QObject* parent = nullptr);
    ~DownloadQueue() override;

    bool isDownloading(const QString& downloadId) const { return m_downloading.contains(downloadId); }

    // The size a download of `item` at `resolution` arrives in: `pixelSize` when one
    // is asked for, a photo's own at "original", a standard key's size (DownloadAddress::
    // photoSize), or a video's rendition at that key. None when it cannot be told.
    std::optional<QSize> requestedPixelSize(const WallpaperItem& item, const QString& resolution,
                                            std::optional<QSize> pixelSize = std::nullopt) const;
    // Whether the item's file is in the library and is what a download at `resolution`
    // (at `pixelSize`, when given) would fetch: such a download starts nothing.
    bool holdsDownload(const WallpaperItem& item, const QString& resolution,
                       std::optional<QSize> pixelSize = std::nullopt) const;

    // What a new download does to a file of a size the person chose, kept by the
    // library for the item at another size: `keep` it (the download starts nothing
    // and a notice says which size is kept), or `replace` it, which only a choice
    // made where the size menu named the download it replaces may ask for.
    enum class ChosenSizeFile { keep, replace };

    // Starts a download of `item` at `resolution` (one of the six keys). Returns at
    // once; what follows arrives as downloadStarted(), progress and downloadFinished().
    // A photo with a `pixelSize` (a size chosen by the user) is fetched at exactly that
    // size and kept under `resolution`.
    void downloadWallpaper(const WallpaperItem& item, const QString& resolution,
                           std::optional<QSize> pixelSize = std::nullopt,
                           ChosenSizeFile chosenSizeFile = ChosenSizeFile::keep);
    // Whether a download of `item` at `resolution` (at `pixelSize`, when given) would
    // take the place of a file the library keeps at a size the person chose.
    bool replacesChosenSize(const WallpaperItem& item, const QString& resolution,
                            std::optional<QSize> pixelSize = std::nullopt) const;
    // "Download again": the same as downloadWallpaper(), but also when the item's
    // file is present, and at the size the present file was chosen at. The present
    // file stays in place until the new one is whole, so a failed download leaves
    // the record and its file as they were.
    void redownloadWallpaper(const WallpaperItem& item, const QString& resolution);

    // Ends a running download: nothing of it stays on disk, and downloadFinished()
    // tells its end as a failure ("download_cancelled") that needs no error notice. A
    // download whose file is already being put in place runs to its end.
    void cancelDownload(const QString& downloadId);

    // The item id, "_" and the resolution key.
    static QString downloadIdFor(const WallpaperItem& item, const QString& resolution);

    // Pixels of the main screen, for the choice of a video rendition; absent without a screen.
    std::optional<QSize> mainScreenPixels() const;

signals:
    // A download began or ended: isDownloading() answers differently for it.
    void isDownloadingChanged();
    // A download began (not one refused at once); its progress and end follow.
    void downloadStarted(const muralis::DownloadStart& start);
    // A running download's progress, on the main thread.
    void downloadProgressUpdated(const muralis::DownloadProgress& progress);
    // A download ended, with its file on success; once per download started (also one
    // refused at once), on the main thread.
    void downloadFinished(const muralis::DownloadOutcome& outcome);
    // A download asked for without a choice in the size menu started nothing: the
    // library keeps `item` at `size`, a size the person chose.
    void chosenSizeKept(const muralis::WallpaperItem& item, QSize size);

private:
    struct TaskRecord {
        WallpaperItem wallpaper;
        QString downloadId;
        QString resolution;
        std::optional<QSize> chosenSize; // a size of the user's own
        QDateTime startTime;
        qint64 lastBytesWritten = 0;
        qint64 bytesExpected = 0;
        double lastPublishedProgress = -1.0;
        TransferRate rate;
        DownloadTransfer* transfer = nullptr;
    };
    struct PlacedFile {
        bool notMedia = false;              // the file was not what was asked for, and is gone
        bool incomplete = false;            // ... or it was, but cut short or damaged, and is gone
        std::optional<QSize> tooManyPixels; // ... or a picture of this many pixels, and is gone
        bool notNoted = false;              // the journal could not name it, so it is gone
        std::optional<QString> error;
        QString filePath;
        qint64 fileSize = 0;
        std::optional<QSize> pixelSize;
        std::optional<QString> thumbnailPath;
    };
    // Whether `record`'s file is at the size a download of `item` at its key (at
    // `pixelSize`, when given) would fetch; a file of unknown size counts as such.
    bool keepsRequestedSize(const DownloadedItem& record, const WallpaperItem& item,
                            std::optional<QSize> pixelSize) const;

    enum class PresentFile { keep, replace };
    void beginDownload(const WallpaperItem& item, const QString& resolution, PresentFile present,
                       std::optional<QSize> pixelSize = std::nullopt);
    void startDownload(const QString& address, const WallpaperItem& item, const QString& resolution,
                       const QString& downloadId, std::optional<QSize> chosenSize = std::nullopt);
    void handleTransferStarted(const QString& downloadId);
    void handleDownloadProgress(const QString& downloadId, qint64 bytesWritten, qint64 bytesExpected);
    // The progress of a running transfer as it stands now.
    DownloadStats currentStats(const TaskRecord& record) const;
    // Tells every running transfer's progress again, once a second while any runs.
    void scheduleProgressTick();
    void tickRunningDownloads();
    void handleTransferEnded(const QString& downloadId, const DownloadTransfer::Outcome& outcome);

    // The end of a download (DownloadQueueEnding.cpp).
    void handleDownloadFinished(const TaskRecord& record, const QString& temporaryPath);
    void placeFinishedDownload(const TaskRecord& record, const QString& temporaryPath);
    // On a worker. `recorded`: the canonical paths of the files the records name.
    static PlacedFile placeDownloadedFile(const QString& temporaryPath, const QString& finalPath,
                                          const std::optional<QString>& thumbnailPath, DownloadJournal& journal,
                                          const QSet<QString>& recorded);
    static std::optional<QString> placeThumbnail(const QString& photoPath, const QString& thumbnailPath,
                                                 DownloadJournal& journal, const QSet<QString>& recorded);
    void storeDownloadedItem(const TaskRecord& record, const PlacedFile& placed);
    void reportSaveFailure(const TaskRecord& record, const QString& error);
    void reportTooManyPixels(const TaskRecord& record, QSize size);
    void reportNotNoted(const TaskRecord& record);
    void reportRecordNotSaved(const TaskRecord& record, const FileProblem& problem);
    void reportNotMedia(const TaskRecord& record, bool incomplete);
    void reportResourceUnavailable(const TaskRecord& record);
    void reportResourceMissing(const TaskRecord& record, int statusCode);
    void reportDownloadError(const TaskRecord& record, const QString& message);
    void clearDownloadState(const QString& downloadId);
    // Announces the end of a download (`filePath`: the finished file, on success);
    // `showsError`: its error is worth a notice.
    void postDownloadCompleted(const WallpaperItem& item, const QString& downloadId, const QString& resolution,
                               bool success, const std::optional<QString>& error, bool showsError,
                               const QString& filePath = {});
    void reportProgress(const QString& downloadId, double progress, const DownloadStats& stats);
    // The text of a refusal that has one of its own (not allowed, too many requests, the server failed).
    static std::optional<QString> refusalMessage(int status);

    LibraryStore& m_library;
    Scheduler& m_scheduler;
    MainScreen m_mainScreen;
    MediaProbe& m_probe;
    QNetworkAccessManager* m_network = nullptr;

    QSet<QString> m_downloading;                   // from the start to the end, by download id
    QHash<QString, TaskRecord> m_downloadTaskInfo; // while the transfer runs, by download id
    bool m_progressTickScheduled = false;
};

} // namespace muralis
