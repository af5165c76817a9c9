#include "catalog/PexelsAPITest.h"

#include "catalog/AnswerLimits.h"
#include "catalog/HttpFetch.h"
#include "catalog/PexelsAPIService.h"
#include "catalog/UrlPolicy.h"
#include "catalog/Utf8Text.h"
#include "platform/AppConfig.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTextBoundaryFinder>

namespace muralis {

namespace {
const QString kPrefix = QStringLiteral("[PexelsAPITest] ");
const QString kSearchSuffix = QStringLiteral("/search?query=nature&per_page=1");
constexpr int kStatusOk = 200;

void log(const QString& line)
{
    qInfo().noquote() << kPrefix + line;
}

// The first `count` user-perceived characters of `text`.
QString firstCharacters(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype end = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
        ++seen;
    }
    return text.left(end);
}
} // namespace

struct PexelsAPITest::Lines {
    QString badAddress;
    QString start;
    QString transportError;
    QString status;
    QString success;
    QString errorStatus;
};

PexelsAPITest::PexelsAPITest(QString apiKey, QString baseURL, QString videosBaseURL, QObject* parent)
    : QObject(parent)
    , m_apiKey(std::move(apiKey).trimmed())
    , m_baseURL(std::move(baseURL))
    , m_videosBaseURL(std::move(videosBaseURL))
    , m_network(new QNetworkAccessManager(this))
{}

TaskHandle PexelsAPITest::scheduleRun(Scheduler& scheduler, QObject* context, const AppConfig& config,
                                      PexelsAPIService& catalogue)
{
    QPointer<PexelsAPIService> service(&catalogue);
    return scheduler.runLater(StartDelay, context,
                              [context, service, photos = config.photoBase, videos = config.videoBase] {
                                  if (!service)
                                      return;
                                  service->whenApiKeyKnown(context, [photos, videos](const QString& key) {
                                      (new PexelsAPITest(key, photos, videos))->run();
                                  });
                              });
}

void PexelsAPITest::run()
{
    if (m_apiKey.isEmpty()) {
        log(QStringLiteral("No API key is set; the self-test is skipped"));
        emit finished();
        deleteLater();
        return;
    }
    connect(this, &PexelsAPITest::finished, this, &QObject::deleteLater);
    log(QStringLiteral("开始测试Pexels API连接..."));
    testPhotosAPI();
    testVideosAPI();
    if (m_pending == 0)
        emit finished();
}

void PexelsAPITest::testPhotosAPI()
{
    startRequest(m_baseURL,
                 Lines{QStringLiteral("❌ 无效的图片API URL"), QStringLiteral("测试图片API: "),
                       QStringLiteral("❌ 图片API请求失败: "), QStringLiteral("图片API响应码: "),
                       QStringLiteral("✅ 图片API连接正常"), QStringLiteral("❌ 图片API返回错误状态码: ")});
}

void PexelsAPITest::testVideosAPI()
{
    startRequest(m_videosBaseURL,
                 Lines{QStringLiteral("❌ 无效的视频API URL"), QStringLiteral("测试视频API: "),
                       QStringLiteral("❌ 视频API请求失败: "), QStringLiteral("视频API响应码: "),
                       QStringLiteral("✅ 视频API连接正常"), QStringLiteral("❌ 视频API返回错误状态码: ")});
}

void PexelsAPITest::startRequest(const QString& base, const Lines& lines)
{
    const QString address = base + kSearchSuffix;
    const QUrl url(address, QUrl::StrictMode);
    if (base.isEmpty() || !UrlPolicy::isFetchable(url)) {
        log(lines.badAddress);
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(int(RequestTimeout.count()));
    request.setRawHeader("Authorization", m_apiKey.toUtf8());
    request.setRawHeader("Accept", "application/json");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    log(lines.start + address);
    ++m_pending;
    QNetworkReply* reply = m_network->get(request);
    HttpFetch::limitSize(reply, AnswerLimits::CatalogueAnswerBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply, lines] {
        reply->deleteLater();
        handleAnswer(reply, lines);
        requestDone();
    });
}

void PexelsAPITest::handleAnswer(QNetworkReply* reply, const Lines& lines)
{
    if (HttpFetch::wasTooLarge(reply)) {
        log(lines.transportError
            + QStringLiteral("the answer is larger than %1 bytes").arg(AnswerLimits::CatalogueAnswerBytes));
        return;
    }
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid()) {
        log(lines.transportError + reply->errorString());
        return;
    }
    const int status = statusAttribute.toInt();
    const QByteArray body = reply->readAll();
    log(lines.status + QString::number(status));
    QString text;
    if (status == kStatusOk) {
        log(lines.success);
        if (!body.isEmpty()) {
            log(QStringLiteral("响应数据大小: %1 bytes").arg(body.size()));
            if (decodeUtf8(body, &text))
                log(QStringLiteral("响应内容前200字符: ") + firstCharacters(text, ContentPreviewLength));
        }
        return;
    }
    log(lines.errorStatus + QString::number(status));
    if (!body.isEmpty() && decodeUtf8(body, &text))
        log(QStringLiteral("错误响应: ") + text);
}

void PexelsAPITest::requestDone()
{
    if (--m_pending == 0)
        emit finished();
}

} // namespace muralis
