/*
 * Plays back planned HTTP answers on the loopback interface, paced so that a download can be
 * watched in progress. A test registers a Plan per path with serve() and asks url() for the
 * address; read() gathers a request until its head is complete, writes the answer's head and hands
 * the body to sendFrom(), which goes from block to block through a timer or the socket's
 * bytesWritten signal. Nothing blocks, so the thread's event loop must run for anything to be
 * sent.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

// A loopback HTTP server that sends a body in blocks at set times, with or without a length,
// for the download's tests and benchmark. One request per connection; the connection closes
// after the body.
class ArchiveServer : public QObject {
public:
    struct Plan {
        int status = 200;
        QByteArray body;
        bool sendLength = true;
        qint64 blockBytes = 1048576;
        int blockGapMs = 0; // between blocks
    };

    ArchiveServer() {
        // No port is given, so the system picks a free one, which url() reads back.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    // Both tables are keyed by the socket's address, which a later socket may get
                    // again, so its entries go before it does.
                    m_heads.remove(socket);
                    m_started.remove(socket);
                    // Deleted later because this runs inside one of the socket's own signals.
                    socket->deleteLater();
                });
            }
        });
    }

    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    void serve(const QString& path, Plan plan) { m_plans.insert(path, std::move(plan)); }
    // Requests by path, in order.
    const QList<QString>& requests() const { return m_requests; }
    int requestCount(const QString& path) const { return int(m_requests.count(path)); }

private:
    void read(QTcpSocket* socket) {
        // A head can arrive in several pieces, so the bytes are kept per socket until the blank
        // line is found.
        QByteArray& head = m_heads[socket];
        head += socket->readAll();
        const qsizetype end = head.indexOf("\r\n\r\n");
        // Bytes that arrive after the head must not start a second answer on the same connection.
        if (end < 0 || m_started.contains(socket)) return;
        m_started.insert(socket, true);
        // "GET /a HTTP/1.1" splits into three parts and the second is the path, including any
        // query. A line without a space gives an empty path.
        const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
        const QString path = line.size() > 1 ? QString::fromUtf8(line[1]) : QString();
        m_requests.append(path);
        const Plan plan = m_plans.value(path, Plan{404, "not here", true, 1048576, 0});
        QByteArray answer =
            "HTTP/1.1 " + QByteArray::number(plan.status) + " Status\r\nConnection: close\r\n";
        // Without a length the client can tell the end of the body only from the closed
        // connection.
        if (plan.sendLength) answer += "Content-Length: " + QByteArray::number(plan.body.size()) + "\r\n";
        answer += "Content-Type: application/octet-stream\r\n\r\n";
        socket->write(answer);
        sendFrom(QPointer<QTcpSocket>(socket), plan, 0);
    }

    // The next block once the last is out (no gap) or after the gap; then the end.
    void sendFrom(QPointer<QTcpSocket> socket, const Plan& plan, qint64 offset) {
        // The client may have gone while a timer was pending; the QPointer is then null.
        if (!socket) return;
        // An empty body ends here on the first call. disconnectFromHost() still sends what is
        // buffered before it closes.
        if (offset >= plan.body.size()) {
            socket->disconnectFromHost();
            return;
        }
        // mid() shortens the last block: a body of 2500000 bytes with the default size goes out as
        // 1048576, 1048576 and 402848.
        socket->write(plan.body.mid(offset, plan.blockBytes));
        const qint64 next = offset + plan.blockBytes;
        // The gap lies only between blocks; after the last one the code below closes the
        // connection as soon as the data is out.
        if (plan.blockGapMs > 0 && next < plan.body.size()) {
            QTimer::singleShot(plan.blockGapMs, this,
                               [this, socket, plan, next] { sendFrom(socket, plan, next); });
            return;
        }
        // Kept on the heap so that the lambda can disconnect itself.
        auto* connection = new QMetaObject::Connection;
        *connection = QObject::connect(socket.data(), &QTcpSocket::bytesWritten, this,
                                       [this, socket, plan, next, connection] {
                                           // The signal also comes for partial writes; only an
                                           // empty buffer means the block has gone.
                                           if (!socket || socket->bytesToWrite() > 0) return;
                                           // Without this, the writes of later blocks would run
                                           // the lambda again and send data twice.
                                           QObject::disconnect(*connection);
                                           delete connection;
                                           sendFrom(socket, plan, next);
                                       });
    }

    QTcpServer m_server;
    QHash<QString, Plan> m_plans;
    QList<QString> m_requests;
    QHash<QTcpSocket*, QByteArray> m_heads;
    QHash<QTcpSocket*, bool> m_started;
};
