#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

class QTcpSocket;

namespace muralis::test {

// One request as the server received it.
struct HttpRequest {
    QByteArray method;                    // "GET", "HEAD", "POST", ...
    QString path;                         // decoded path, without the query: "/v1/search"
    QByteArray target;                    // the request target exactly as sent: "/v1/search?query=a%20b"
    QUrlQuery query;                      // the query items; values fully decoded
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    // The value of a header by name, in any letter case; empty when absent.
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    // A query item's decoded value; empty when absent.
    QString queryValue(const QString& key) const { return query.queryItemValue(key, QUrl::FullyDecoded); }
};

// The answer a route gives. The defaults make a plain 200 with Content-Length.
struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers; // extra headers, e.g. {"Content-Type", "image/jpeg"}
    QByteArray body;
    int delayMs = 0;                // wait this long before answering
    bool chunked = false;           // send the body with Transfer-Encoding: chunked
    bool omitContentLength = false; // no Content-Length: the body ends when the connection closes
    qint64 dropAfterBytes = -1;     // >= 0: close the connection after this many body bytes
    int pieceSize = 0;              // > 0: write the body in pieces of this size ...
    int pieceDelayMs = 0;           // ... with this pause between them (for progress)
    bool endless = false;           // the body is sent again and again, without a length, until the client goes

    static HttpResponse json(const QByteArray& body, int status = 200);
    static HttpResponse text(const QByteArray& body, int status = 200);
    static HttpResponse bytes(const QByteArray& body, const QByteArray& contentType, int status = 200);
    static HttpResponse notFound();
    HttpResponse& withHeader(const QByteArray& name, const QByteArray& value);
};

// A real HTTP/1.1 server on 127.0.0.1 at a free port, for tests. Lives on the
// thread that makes it; answers while that thread's event loop runs (QTRY_*,
// QSignalSpy::wait, waitForRequests).
//
//   TestHttpServer server;
//   server.route("GET", "/v1/search", [](const HttpRequest& r) { return HttpResponse::json(page); });
//   service.setBase(server.url("/v1"));
//   QVERIFY(server.waitForRequests(1));
//   QCOMPARE(server.requests().first().queryValue("page"), "1");
//
// Routes match by method and exact path; a path ending in "*" matches every path
// that starts with what comes before it. The newest matching route wins.
// HEAD is answered by the GET route with the headers only (Content-Length of the
// body GET would send). Unrouted requests get 404.
class TestHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit TestHttpServer(QObject* parent = nullptr);
    ~TestHttpServer() override;

    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>" followed by `path` (which should start with "/").
    QUrl url(const QString& path = {}) const;

    void route(const QByteArray& method, const QString& path, Handler handler);
    // A route that always gives the same answer.
    void route(const QByteArray& method, const QString& path, const HttpResponse& response);
    void clearRoutes();

    // Every request received so far, in arrival order.
    QList<HttpRequest> requests() const { return m_requests; }
    int requestCount() const { return int(m_requests.size()); }
    void clearRequests() { m_requests.clear(); }
    // Runs the event loop until at least `count` requests came in; false on time-out.
    bool waitForRequests(int count, int timeoutMs = 5000);

    // While holding, answers are not sent but kept in arrival order until released,
    // so a test can decide which of two requests is answered first.
    void setHolding(bool holding);
    int heldCount() const { return int(m_held.size()); }
    // Sends the answer of the held request at `index` (in arrival order among those still held).
    void releaseHeld(int index = 0);
    void releaseAll();

    // Connections closed so far by the server or the client.
    int closedConnections() const { return m_closedConnections; }
    // Bytes of endless bodies handed to the connections so far.
    qint64 endlessBytesSent() const { return m_endlessBytesSent; }

signals:
    void requestReceived(const muralis::test::HttpRequest& request);

private:
    struct Route {
        QByteArray method;
        QString path;
        Handler handler;
    };
    struct Held {
        QPointer<QTcpSocket> socket;
        HttpRequest request;
        HttpResponse response;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void handle(QTcpSocket* socket, const HttpRequest& request);
    HttpResponse answerFor(const HttpRequest& request) const;
    void send(QTcpSocket* socket, const HttpRequest& request, const HttpResponse& response);
    void writeBody(QPointer<QTcpSocket> socket, QByteArray body, HttpResponse response, bool dropped, bool closeAfter);
    void finish(QTcpSocket* socket, bool closeAfter);

    QTcpServer m_server;
    QList<Route> m_routes;
    QList<HttpRequest> m_requests;
    QMap<QTcpSocket*, QByteArray> m_buffers;
    QMap<QTcpSocket*, bool> m_busy; // an answer to this connection is still being sent
    QList<Held> m_held;
    bool m_holding = false;
    int m_closedConnections = 0;
    qint64 m_endlessBytesSent = 0;
};

} // namespace muralis::test
