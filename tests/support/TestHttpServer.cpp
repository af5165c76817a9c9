/*
 * A local HTTP/1.1 server for tests on a loopback port that the system picks. Bytes from each
 * socket collect in m_buffers until a full header and Content-Length body are in. They are then
 * parsed into an HttpRequest, recorded, signalled and answered by the newest matching route.
 * m_busy keeps one request per connection in flight. An answer can be held back, delayed, sent in
 * pieces, chunked, cut short or streamed endlessly. finish() then either closes the connection or
 * resumes parsing of requests already buffered behind it.
 */
#include "support/TestHttpServer.h"

#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

namespace muralis::test {

namespace {
// A header still without its blank line past 64 KiB aborts the connection.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;

// Status codes not listed get the phrase "Status", so the status line stays well formed.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Matching ignores case, so a handler's own "content-length" header stops the automatic one.
bool hasHeader(const HttpResponse& response, const QByteArray& name)
{
    for (const auto& header : response.headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
} // namespace

HttpResponse HttpResponse::json(const QByteArray& body, int status)
{
    return bytes(body, "application/json; charset=utf-8", status);
}

HttpResponse HttpResponse::text(const QByteArray& body, int status)
{
    return bytes(body, "text/plain; charset=utf-8", status);
}

HttpResponse HttpResponse::bytes(const QByteArray& body, const QByteArray& contentType, int status)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    // Content-Type comes first; withHeader() appends more, and duplicates are kept.
    response.headers.append({"Content-Type", contentType});
    return response;
}

HttpResponse HttpResponse::notFound()
{
    return text("not found", 404);
}

HttpResponse& HttpResponse::withHeader(const QByteArray& name, const QByteArray& value)
{
    headers.append({name, value});
    // Returning *this allows chaining, as in json(body).withHeader("ETag", tag).
    return *this;
}

TestHttpServer::TestHttpServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
    // Port 0 lets the system choose. A failure to listen is only logged, and the object stays
    // usable but unreachable.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qWarning() << "[TestHttpServer] cannot listen:" << m_server.errorString();
}

TestHttpServer::~TestHttpServer()
{
    m_server.close();
}

QUrl TestHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void TestHttpServer::route(const QByteArray& method, const QString& path, Handler handler)
{
    // The method is upper-cased so that "get" matches GET. answerFor() scans from the end, so a
    // later route for the same path wins.
    m_routes.append({method.toUpper(), path, std::move(handler)});
}

void TestHttpServer::route(const QByteArray& method, const QString& path, const HttpResponse& response)
{
    route(method, path, [response](const HttpRequest&) { return response; });
}

void TestHttpServer::clearRoutes()
{
    m_routes.clear();
}

bool TestHttpServer::waitForRequests(int count, int timeoutMs)
{
    // qWaitFor runs the event loop while waiting, so the server keeps reading and answering.
    return QTest::qWaitFor([&] { return requestCount() >= count; }, timeoutMs);
}

void TestHttpServer::setHolding(bool holding)
{
    m_holding = holding;
}

void TestHttpServer::releaseHeld(int index)
{
    // An index out of range is ignored, and a held answer whose socket is null is dropped.
    if (index < 0 || index >= m_held.size())
        return;
    Held held = m_held.takeAt(index);
    if (held.socket)
        send(held.socket, held.request, held.response);
}

void TestHttpServer::releaseAll()
{
    // Answers go out in arrival order, since each call takes the front entry.
    while (!m_held.isEmpty())
        releaseHeld(0);
}

void TestHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Parented to the server so that sockets go with it. The disconnected handler counts the
        // close and drops the per-socket state.
        socket->setParent(this);
        m_buffers.insert(socket, {});
        m_busy.insert(socket, false);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            ++m_closedConnections;
            m_buffers.remove(socket);
            m_busy.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestHttpServer::onReadyRead(QTcpSocket* socket)
{
    if (!m_buffers.contains(socket))
        return;
    // Data is appended even while busy, so pipelined requests wait in the buffer.
    m_buffers[socket].append(socket->readAll());
    if (m_busy.value(socket))
        return; // the next request is read once the current answer is out
    QByteArray& buffer = m_buffers[socket];
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        if (buffer.size() > kMaxHeaderBytes)
            socket->abort();
        return;
    }
    // Lines split on '\n' and are trimmed, which also removes the '\r'.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    // A request line needs method, target and version; anything shorter aborts the connection.
    if (requestLine.size() < 3) {
        socket->abort();
        return;
    }
    HttpRequest request;
    request.method = requestLine.at(0).toUpper();
    request.target = requestLine.at(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // A missing or unparsable Content-Length reads as 0, meaning no body.
    const qint64 bodyLength = request.header("content-length").toLongLong();
    // For example, headerEnd 100 and length 10 need 114 bytes before the request is taken.
    if (buffer.size() < headerEnd + 4 + bodyLength)
        return; // wait for the rest of the body
    request.body = buffer.mid(headerEnd + 4, bodyLength);
    buffer.remove(0, headerEnd + 4 + bodyLength);

    const qsizetype question = request.target.indexOf('?');
    const QByteArray rawPath = question < 0 ? request.target : request.target.left(question);
    // The path is percent-decoded; the query is parsed from the raw text after '?'.
    request.path = QUrl::fromPercentEncoding(rawPath);
    if (question >= 0)
        request.query = QUrlQuery(QString::fromLatin1(request.target.mid(question + 1)));

    m_requests.append(request);
    // Each request is recorded and signalled before its answer, even an answer that will be held.
    emit requestReceived(request);
    handle(socket, request);
}

HttpResponse TestHttpServer::answerFor(const HttpRequest& request) const
{
    // HEAD also matches GET routes. Routes registered for HEAD itself match as well.
    const QByteArray method = request.method == "HEAD" ? QByteArray("GET") : request.method;
    for (auto route = m_routes.crbegin(); route != m_routes.crend(); ++route) {
        if (route->method != method && route->method != request.method)
            continue;
        const bool matches = route->path.endsWith(u'*') ? request.path.startsWith(route->path.chopped(1))
                                                        : request.path == route->path;
        if (matches)
            return route->handler(request);
    }
    return HttpResponse::notFound();
}

void TestHttpServer::handle(QTcpSocket* socket, const HttpRequest& request)
{
    // The busy flag is set before answering, so onReadyRead() parses no further request until
    // finish() clears it.
    m_busy[socket] = true;
    const HttpResponse response = answerFor(request);
    if (m_holding) {
        // The handler runs now; only sending waits for a release.
        m_held.append({socket, request, response});
        return;
    }
    send(socket, request, response);
}

void TestHttpServer::send(QTcpSocket* target, const HttpRequest& request, const HttpResponse& response)
{
    // QPointer lets delayed and piecewise sends notice that the socket was deleted.
    QPointer<QTcpSocket> socket(target);
    // The delay is applied once: the copy is sent again with delayMs 0.
    if (response.delayMs > 0) {
        HttpResponse now = response;
        now.delayMs = 0;
        QTimer::singleShot(response.delayMs, this, [this, socket, request, now] {
            if (socket)
                send(socket, request, now);
        });
        return;
    }
    if (!socket)
        return;
    const bool isHead = request.method == "HEAD";
    // The body is cut only when the limit is below its size, but any dropAfterBytes of 0 or more
    // closes the connection.
    const bool dropped = !isHead && response.dropAfterBytes >= 0 && response.dropAfterBytes < response.body.size();
    const bool closeAfter = dropped || response.omitContentLength || response.endless || response.dropAfterBytes >= 0
        || request.header("connection").compare("close", Qt::CaseInsensitive) == 0;

    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto& header : response.headers)
        head += header.first + ": " + header.second + "\r\n";
    // Chunked takes precedence over Content-Length. Without either, the client learns the end only
    // from the close.
    if (response.chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (!response.omitContentLength && !response.endless && !hasHeader(response, "Content-Length"))
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (closeAfter)
        head += "Connection: close\r\n";
    head += "\r\n";
    socket->write(head);

    // HEAD gets the header only, with Content-Length still stating the body's size.
    if (isHead) {
        finish(socket, closeAfter);
        return;
    }
    QByteArray body = dropped ? response.body.left(response.dropAfterBytes) : response.body;
    writeBody(socket, std::move(body), response, dropped, closeAfter);
}

void TestHttpServer::writeBody(QPointer<QTcpSocket> socket, QByteArray body, HttpResponse response, bool dropped,
                               bool closeAfter)
{
    if (!socket)
        return;
    // Resends the same body every pieceDelayMs while fewer than 1 MiB wait to be written. It stops
    // once the socket is gone, disconnected or the body is empty, and never reaches finish().
    if (response.endless) {
        // A little ahead of what the client reads, for as long as it stays.
        constexpr qint64 kBacklog = 1024 * 1024;
        if (socket->state() != QAbstractSocket::ConnectedState || body.isEmpty())
            return;
        if (socket->bytesToWrite() < kBacklog) {
            socket->write(response.chunked ? QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n" : body);
            m_endlessBytesSent += body.size();
        }
        QTimer::singleShot(response.pieceDelayMs, this, [this, socket, body, response, dropped, closeAfter] {
            writeBody(socket, body, response, dropped, closeAfter);
        });
        return;
    }
    // A pieceSize of 0 or less sends the body in one write. Ten bytes with pieceSize 4 go out as
    // 4, 4 and 2, with pieceDelayMs between them.
    const qsizetype pieceSize = response.pieceSize > 0 ? response.pieceSize : body.size();
    const QByteArray piece = body.left(pieceSize);
    body.remove(0, piece.size());
    if (!piece.isEmpty()) {
        if (response.chunked)
            socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        else
            socket->write(piece);
    }
    if (!body.isEmpty()) {
        QTimer::singleShot(response.pieceDelayMs, this, [this, socket, body, response, dropped, closeAfter] {
            writeBody(socket, body, response, dropped, closeAfter);
        });
        return;
    }
    // A cut-short chunked body gets no final zero chunk, so the client sees it as truncated.
    if (response.chunked && !dropped)
        socket->write("0\r\n\r\n");
    finish(socket, closeAfter);
}

void TestHttpServer::finish(QTcpSocket* socket, bool closeAfter)
{
    if (closeAfter) {
        socket->disconnectFromHost();
        return;
    }
    m_busy[socket] = false;
    // Buffered data for a pipelined request will not raise readyRead again, so parsing resumes on
    // the next turn of the event loop.
    if (!m_buffers.value(socket).isEmpty())
        QTimer::singleShot(0, this, [this, socket = QPointer<QTcpSocket>(socket)] {
            if (socket)
                onReadyRead(socket);
        });
}

} // namespace muralis::test
