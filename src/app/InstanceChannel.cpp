#include "app/InstanceChannel.h"

#include "platform/core/Logging.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <QScopeGuard>

#include <cstring>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

VANTILE_LOCAL_LOG(lcInstance, "instance")

namespace {

constexpr qsizetype maxRequest = 4096;
const QByteArray openVerb = QByteArrayLiteral("open ");
const QByteArray raiseVerb = QByteArrayLiteral("raise");

// The peer's user id, from the kernel; none when it cannot be told.
std::optional<uid_t> peerUser(QLocalSocket* socket) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    const int fd = int(socket->socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return std::nullopt;
    return credentials.uid;
}

} // namespace

QString InstanceChannel::socketPath(const QString& runtimeFolder) {
    QString folder = runtimeFolder;
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder + QStringLiteral("/vantile-app.%1.socket").arg(getuid());
}

bool InstanceChannel::acceptable(const QString& url) {
    if (!url.startsWith(QLatin1String("vantile:"))) return false;
    if (url.toUtf8().size() > maxRequest - openVerb.size()) return false;
    for (const QChar c : url)
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) return false;
    return true;
}

// Plain sockets: a second launch forwards before any application object exists.
InstanceChannel::Forward InstanceChannel::forward(const QString& url, const QString& path, int timeoutMs) {
    if (!url.isEmpty() && !acceptable(url)) return Forward::Refused;
    const QByteArray file = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(file.size()) >= sizeof address.sun_path) return Forward::NotRunning;
    std::memcpy(address.sun_path, file.constData(), size_t(file.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Forward::NotRunning;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return Forward::NotRunning;
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const QByteArray request = (url.isEmpty() ? raiseVerb : openVerb + url.toUtf8()) + '\n';
    qsizetype sent = 0;
    while (sent < request.size()) {
        const ssize_t n = ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n <= 0) return Forward::NotRunning;
        sent += n;
    }
    QByteArray answer;
    char chunk[64];
    while (!answer.contains('\n') && answer.size() < 64) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        answer.append(chunk, qsizetype(n));
    }
    if (answer.startsWith("ok\n")) return Forward::Delivered;
    if (answer.startsWith("refused\n")) return Forward::Refused;
    return Forward::NotRunning;
}

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent) {}

InstanceChannel::~InstanceChannel() {
    if (m_server) m_server->close();
}

bool InstanceChannel::listen(const QString& path) {
    if (m_server) return m_server->isListening();
    // Someone answers there: another instance runs.
    {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(500)) {
            probe.write(QByteArrayLiteral("\n"));
            probe.waitForBytesWritten(200);
            return false;
        }
    }
    QLocalServer::removeServer(path);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    server->setMaxPendingConnections(8);
    const mode_t previous = umask(0077);
    const bool listening = server->listen(path);
    umask(previous);
    if (!listening) {
        qCWarning(lcInstance()) << "cannot listen on" << path << server->errorString();
        delete server;
        return false;
    }
    ::chmod(QFile::encodeName(path).constData(), 0600);
    m_server = server;
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) serve(socket);
    });
    return true;
}

void InstanceChannel::serve(QLocalSocket* socket) {
    socket->setParent(this);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    const std::optional<uid_t> peer = peerUser(socket);
    if (!peer || *peer != geteuid()) {
        qCWarning(lcInstance()) << "refused a request from another user";
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A peer that says nothing is dropped after a while.
    QTimer::singleShot(5000, socket, [socket] { socket->abort(); });
    struct Pending {
        QByteArray buffer;
        bool answered = false;
    };
    auto pending = std::make_shared<Pending>();
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket, pending] {
        if (pending->answered) return;
        QByteArray* buffer = &pending->buffer;
        buffer->append(socket->read(maxRequest + 1 - buffer->size()));
        const qsizetype end = buffer->indexOf('\n');
        if (end < 0) {
            if (buffer->size() > maxRequest) socket->abort();
            return;
        }
        const QByteArray line = buffer->left(end);
        pending->answered = true;
        bool ok = false;
        if (line == raiseVerb) {
            ok = true;
            Q_EMIT raiseRequested();
        } else if (line.startsWith(openVerb)) {
            const QByteArray raw = line.mid(openVerb.size());
            const QString url = QString::fromUtf8(raw);
            if (url.toUtf8() == raw && acceptable(url)) {
                ok = true;
                Q_EMIT urlReceived(url);
            }
        }
        if (!line.isEmpty() && !ok) qCWarning(lcInstance()) << "refused a request that is not a vantile: URL";
        socket->write(ok ? QByteArrayLiteral("ok\n") : QByteArrayLiteral("refused\n"));
        socket->disconnectFromServer();
    });
}
