#pragma once

#include "platform/Scheduler.h"

#include <QObject>
#include <QString>

#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;

namespace muralis {

class AppConfig;
class PexelsAPIService;

// The catalogue self-test: one photo search and one video search for a single
// result, sent with the key the catalogue uses (the user's own when there is one,
// else the built-in default), whose outcome is only written to the log. The key
// itself is never logged.
class PexelsAPITest final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds StartDelay{3000};
    static constexpr std::chrono::milliseconds RequestTimeout{60'000};
    static constexpr int ContentPreviewLength = 200;

    PexelsAPITest(QString apiKey, QString baseURL, QString videosBaseURL, QObject* parent = nullptr);

    // Each starts its request and returns at once.
    void testPhotosAPI();
    void testVideosAPI();

    // One run: logs the opening line and starts both requests. The object deletes
    // itself once both have answered. Without a key it logs one line and sends
    // nothing.
    void run();
    // A run of a fresh self-test over the addresses of `config` StartDelay from now,
    // on the main thread, with the key `catalogue` uses then (waiting while the
    // user's key is still being read); it does not happen when `context` is gone.
    static TaskHandle scheduleRun(Scheduler& scheduler, QObject* context, const AppConfig& config,
                                  PexelsAPIService& catalogue);

    bool isRunning() const { return m_pending > 0; }

signals:
    // Both requests have answered (or could not start).
    void finished();

private:
    struct Lines;
    void startRequest(const QString& base, const Lines& lines);
    void handleAnswer(QNetworkReply* reply, const Lines& lines);
    void requestDone();

    QString m_apiKey;
    QString m_baseURL;
    QString m_videosBaseURL;
    QNetworkAccessManager* m_network;
    int m_pending = 0;
};

} // namespace muralis
