#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <utility>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for tests: replies by method and path from canned
// answers or handlers, and records every request. Keep-alive connections, one request at a
// time per connection (as Qt's client sends them). Lives on the thread that made it; requests
// are served while that thread's event loop runs (QCoro::waitFor, QEventLoop).
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target;                        // as sent: path and query, still encoded
        QString path;                             // percent-decoded path
        QByteArray rawPath;                       // encoded path
        QList<std::pair<QString, QString>> query; // decoded items, in order ("+" is a plus)
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // The first header of that name (case-insensitive), or an empty array.
        QByteArray header(const QByteArray& name) const;
        bool hasHeader(const QByteArray& name) const;
        // The first query item of that name.
        QString queryValue(const QString& name) const;
        QStringList queryNames() const;
    };

    struct Reply {
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        int delayMs = 0;             // wait before answering
        bool hang = false;           // never answer
        bool dropConnection = false; // close the connection without answering

        static Reply json(const QByteArray& body, int status = 200);
        Reply& withHeader(const QByteArray& name, const QByteArray& value) {
            headers.append(std::pair<QByteArray, QByteArray>(name, value));
            return *this;
        }
        Reply& after(int ms) {
            delayMs = ms;
            return *this;
        }
    };

    using Handler = std::function<Reply(const Request&)>;

    explicit FakeHttpServer(QObject* parent = nullptr);
    ~FakeHttpServer() override;

    // "http://127.0.0.1:<port>".
    QUrl baseUrl() const;
    quint16 port() const;

    // Replies to `method` on the decoded `path` exactly; a later route for the same pair wins.
    void route(const QByteArray& method, const QString& path, Reply reply);
    void route(const QByteArray& method, const QString& path, Handler handler);
    // Replies to everything without a route (default: 404 with an empty JSON object).
    void setFallback(Handler handler);

    QList<Request> requests() const { return m_requests; }
    // Requests whose decoded path is `path`.
    QList<Request> requests(const QString& path) const;
    int requestCount() const { return int(m_requests.size()); }
    void clearRequests() { m_requests.clear(); }

    // Requests received and not yet answered, now and at the most.
    int inFlight() const { return m_inFlight; }
    int maxInFlight() const { return m_maxInFlight; }
    void resetMaxInFlight() { m_maxInFlight = m_inFlight; }

private:
    void accept();
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);
    void write(QTcpSocket* socket, const Reply& reply);

    QTcpServer* m_server;
    QHash<QString, Handler> m_routes; // "METHOD path"
    Handler m_fallback;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QHash<QTcpSocket*, bool> m_busy;
    int m_inFlight = 0;
    int m_maxInFlight = 0;
};
