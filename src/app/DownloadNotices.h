#pragma once

#include "catalog/DownloadOutcome.h"
#include "core/DownloadStats.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace muralis {

class DownloadQueue;
class GlobalNotificationManager;
class LocalizationManager;
class PreviewVideos;

// The one follower of the downloads that puts them before the person. Each running
// library download and preview video has one notice in the notice centre, kept
// current with its progress (in the interface language, also after a switch) and
// gone with its end, which a screen reader hears ("Download complete") in the
// window the person is in. A library download that fails shows its reason in an error
// notice, unless a request to set it as the wallpaper waits for it: that request
// tells its own caller, and while it waits the download's progress goes on the
// setting notice instead of a notice of its own.
class DownloadNotices final : public QObject {
    Q_OBJECT
public:
    // Whether a request to set a wallpaper waits for the download of the item with
    // this id at this resolution key: the engine's answer, asked when it matters.
    using AwaitedBySetting = std::function<bool(const QString& itemId, const QString& resolution)>;

    // A download as the notices know it.
    struct Key {
        enum class Kind { library, preview };
        Kind kind = Kind::library;
        QString id; // the download's id ("photo_7_large2x"; a preview's "video_video_7_small")
        // The notice centre's key: "download_<id>" for the library, "download_preview_<id>"
        // for a preview video.
        QString noticeKey() const;
        bool operator==(const Key&) const = default;
    };

    // Follows `downloads` and `previews` from now on. It must hear a download's end
    // before the request that waits for it does: build it before the wallpaper engine.
    DownloadNotices(DownloadQueue& downloads, PreviewVideos& previews, GlobalNotificationManager& notices,
                    LocalizationManager& localization, AwaitedBySetting awaited, QObject* parent = nullptr);
    ~DownloadNotices() override;

private:
    struct Running {
        Key key;
        QString itemId;
        QString resolution;
        QString textKey;    // the key of the notice's text
        bool shown = false; // its own notice is up (not while a set request waits)
        double progress = 0.0;
        std::optional<DownloadStats> stats;
    };

    void libraryDownloadStarted(const DownloadStart& start);
    void libraryProgress(const DownloadProgress& update);
    void libraryDownloadFinished(const DownloadOutcome& outcome);
    void previewProgress(const DownloadProgress& update);
    void previewFinished(const QString& downloadId);
    // Puts the download's progress where it belongs now: its own notice, or the
    // setting notice while a set request waits for it.
    void tell(Running& running);
    void hide(Running& running);
    bool awaited(const Running& running) const;
    void retell();

    GlobalNotificationManager& m_notices;
    AwaitedBySetting m_awaited;
    QHash<QString, Running> m_running; // by notice key
};

} // namespace muralis
