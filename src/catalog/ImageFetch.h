#pragma once

#include <QImage>
#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QObject;

namespace muralis {

class Scheduler;

// Fetches one picture from the network and decodes it off the GUI thread.
namespace ImageFetch {

using Done = std::function<void(const QImage& image)>;

// GETs `url` and calls `done` once, on the main thread in a later turn, with the
// decoded picture, or with a null image when the address may not be fetched
// (UrlPolicy), the answer is not 2xx, its body is larger than `maxBytes`, it takes
// longer than `timeout` (on the scheduler's clock) or it is no picture. A transfer
// that grows past `maxBytes` is cut off at once. Pictures larger than
// `maxSide` pixels on a side are decoded scaled down. Nothing is called once
// `context` (required) is gone, and a transfer still running then is aborted.
void get(QNetworkAccessManager& network, Scheduler& scheduler, const QUrl& url, qint64 maxBytes,
         std::chrono::milliseconds timeout, int maxSide, QObject* context, Done done);

// Decodes a picture held in memory (what get() does off the GUI thread).
QImage decode(const QByteArray& bytes, int maxSide);

} // namespace ImageFetch

} // namespace muralis
