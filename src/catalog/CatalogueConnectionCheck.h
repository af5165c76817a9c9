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

// The start-up check of the catalogue connection: one photo search for a single
// result, sent with the key the catalogue uses (the user's own when there is one,
// else the built-in default), whose outcome is only written to the log. The key
// itself is never logged.
class CatalogueConnectionCheck final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds StartDelay{3000};
    static constexpr std::chrono::milliseconds RequestTimeout{60'000};
    static constexpr int ContentPreviewLength = 200;

    CatalogueConnectionCheck(QString apiKey, QString baseURL, QObject* parent = nullptr);

    // One run: logs the opening line and sends the request. The object deletes
    // itself once it has answered. Without a key it logs one line and sends nothing.
    void run();
    // A run of a fresh check over the photo address of `config` StartDelay from now,
    // on the main thread, with the key `catalogue` uses then (waiting while the
    // user's key is still being read); it does not happen when `context` is gone.
    static TaskHandle scheduleRun(Scheduler& scheduler, QObject* context, const AppConfig& config,
                                  PexelsAPIService& catalogue);

    bool isRunning() const { return m_running; }

signals:
    // The request has answered (or could not start).
    void finished();

private:
    void startRequest();
    void handleAnswer(QNetworkReply* reply);

    QString m_apiKey;
    QString m_baseURL;
    QNetworkAccessManager* m_network;
    bool m_running = false;
};

} // namespace muralis
