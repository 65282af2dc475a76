/*
 * Accepts connections on a loopback port, collects bytes per socket until a whole request has
 * arrived, records it and answers it from a handler. Bytes go from accept to readFrom, which
 * parses them, then to answer, which picks the handler, and last to write. The busy flag set in
 * readFrom is cleared in answer's timer, which then reads on from what was buffered meanwhile, so
 * replies keep the order of requests on a connection. The work is driven by the event loop, so the
 * owning thread must turn it for a reply to go out.
 */
#include "FakeHttpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {

// A status without a case still gets a phrase: 418 goes out as "HTTP/1.1 418 Status".
QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Only %XX sequences are decoded, so "a%20b+c" becomes "a b+c".
QString decode(const QByteArray& encoded) {
    return QUrl::fromPercentEncoding(encoded);
}

} // namespace

// A header sent with an empty value looks the same as a missing one here; hasHeader tells them
// apart.
QByteArray FakeHttpServer::Request::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

bool FakeHttpServer::Request::hasHeader(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString FakeHttpServer::Request::queryValue(const QString& name) const {
    for (const auto& [key, value] : query)
        if (key == name) return value;
    return {};
}

// Repeated names stay repeated: "a=1&a=2" gives "a" twice.
QStringList FakeHttpServer::Request::queryNames() const {
    QStringList names;
    for (const auto& item : query)
        names.append(item.first);
    return names;
}

FakeHttpServer::Reply FakeHttpServer::Reply::json(const QByteArray& body, int status) {
    Reply r;
    r.status = status;
    r.body = body;
    r.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json; charset=utf-8"));
    return r;
}

FakeHttpServer::FakeHttpServer(QObject* parent) : QObject(parent), m_server(new QTcpServer(this)) {
    m_fallback = [](const Request&) { return Reply::json("{}", 404); };
    connect(m_server, &QTcpServer::newConnection, this, &FakeHttpServer::accept);
    // Port 0 lets the system pick a free port, so servers in parallel test programs do not
    // collide; port() reads back the choice.
    m_server->listen(QHostAddress::LocalHost, 0);
}

// Cuts the sockets' lambdas off while the hashes they use still exist; the sockets themselves go
// later, as children of m_server.
FakeHttpServer::~FakeHttpServer() {
    for (QTcpSocket* socket : m_buffers.keys())
        socket->disconnect(this);
}

QUrl FakeHttpServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

quint16 FakeHttpServer::port() const {
    return m_server->serverPort();
}

void FakeHttpServer::route(const QByteArray& method, const QString& path, Reply reply) {
    // The handler holds its own copy of the reply, so the same answer serves every matching
    // request.
    route(method, path, [reply](const Request&) { return reply; });
}

void FakeHttpServer::route(const QByteArray& method, const QString& path, Handler handler) {
    m_routes.insert(QString::fromLatin1(method) + QLatin1Char(' ') + path, std::move(handler));
}

void FakeHttpServer::setFallback(Handler handler) {
    m_fallback = std::move(handler);
}

QList<FakeHttpServer::Request> FakeHttpServer::requests(const QString& path) const {
    QList<Request> out;
    for (const Request& r : m_requests)
        if (r.path == path) out.append(r);
    return out;
}

void FakeHttpServer::accept() {
    // Several connections may be pending by the time the signal is handled, so take them until
    // none is left.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        m_buffers.insert(socket, {});
        m_busy.insert(socket, false);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            m_busy.remove(socket);
            // Deleted later because this runs inside the socket's own signal.
            socket->deleteLater();
        });
    }
}

void FakeHttpServer::readFrom(QTcpSocket* socket) {
    // Once a socket has been forgotten, operator[] below would quietly add it back.
    if (!m_buffers.contains(socket)) return;
    m_buffers[socket] += socket->readAll();
    // Bytes that come during an unanswered request only pile up; answer's timer calls back here to
    // parse them.
    if (m_busy.value(socket)) return;

    QByteArray& buffer = m_buffers[socket];
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) return;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    Request request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    qint64 length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
    }
    // Nothing has been consumed yet, so an incomplete request is parsed again from its start when
    // more bytes come. "GET /a HTTP/1.1" puts headerEnd at 15, so the head takes 19 bytes, and
    // with a Content-Length of 5 the request needs 24.
    if (buffer.size() < headerEnd + 4 + length) return;
    request.body = buffer.mid(headerEnd + 4, length);
    // What remains is the start of the next request on this connection.
    buffer.remove(0, headerEnd + 4 + length);

    const qsizetype question = request.target.indexOf('?');
    request.rawPath = question < 0 ? request.target : request.target.left(question);
    request.path = decode(request.rawPath);
    if (question >= 0) {
        // Splitting comes before decoding, so an encoded "&" or "=" stays inside its item.
        // "x=1&&y" gives (x, 1) and (y, empty).
        for (const QByteArray& item : request.target.mid(question + 1).split('&')) {
            if (item.isEmpty()) continue;
            const qsizetype eq = item.indexOf('=');
            const QByteArray name = eq < 0 ? item : item.left(eq);
            const QByteArray value = eq < 0 ? QByteArray() : item.mid(eq + 1);
            request.query.append({decode(name), decode(value)});
        }
    }
    m_busy[socket] = true;
    ++m_inFlight;
    m_maxInFlight = std::max(m_maxInFlight, m_inFlight);
    // Recorded before the handler runs, so a handler that looks at requests() finds its own
    // request there.
    m_requests.append(request);
    answer(socket, request);
}

void FakeHttpServer::answer(QTcpSocket* socket, const Request& request) {
    const QString key = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
    // A copy, so a handler may replace its own route or the fallback while it runs. The key has
    // the decoded path without the query.
    const Handler handler = m_routes.value(key, m_fallback);
    const Reply reply = handler(request);
    // A hung request stays in m_inFlight and its connection stays busy, so later requests on that
    // connection are not answered either.
    if (reply.hang) return;
    QPointer<QTcpSocket> guard(socket);
    // Even with no delay the reply waits for the event loop. The timer is bound to this object and
    // does not fire after its destruction.
    QTimer::singleShot(reply.delayMs, this, [this, guard, reply] {
        // Counted down before the guard check, so a client that left early does not keep the count
        // high.
        --m_inFlight;
        if (!guard) return;
        if (reply.dropConnection) {
            guard->abort();
            return;
        }
        write(guard, reply);
        // Must be cleared before readFrom, which otherwise returns without parsing.
        m_busy[guard] = false;
        if (!m_buffers.value(guard).isEmpty()) readFrom(guard);
    });
}

void FakeHttpServer::write(QTcpSocket* socket, const Reply& reply) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : reply.headers) {
        out += name + ": " + value + "\r\n";
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) hasLength = true;
    }
    // The connection stays open, so the client needs a length to find the body's end. A
    // Content-Length set by the test is sent as given, even if it differs from the body.
    if (!hasLength) out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "\r\n" + reply.body;
    socket->write(out);
}
