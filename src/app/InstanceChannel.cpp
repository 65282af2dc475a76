/*
 * Lets one process per user serve and others hand their request to it. A lock file decides who
 * serves; a Unix socket beside it carries one request line and one answer line per connection.
 * handOver() alternates between trying the lock and forwarding. On the serving side, serve()
 * checks the sender and the line, and pass() keeps requests back until deliver() is called, then
 * emits them as signals.
 */
#include "app/InstanceChannel.h"

#include "platform/core/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

VANTILE_LOCAL_LOG(lcInstance, "instance")

namespace {

// The longest line in bytes, without its line end. The five bytes of "open " leave 4091 for the
// URL.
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

// The user id keeps users apart when the path falls back to the shared temporary folder: user 1000
// gets vantile-app.1000.socket.
QString InstanceChannel::socketPath(const QString& runtimeFolder) {
    QString folder = runtimeFolder;
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder + QStringLiteral("/vantile-app.%1.socket").arg(getuid());
}

// Applied by both the sender and the receiver. Refusing white space and control characters also
// keeps a line end inside a URL from cutting the request short. The length is counted in UTF-8
// bytes, as sent, not in characters.
bool InstanceChannel::acceptable(const QString& url) {
    if (!url.startsWith(QLatin1String("vantile:"))) return false;
    if (url.toUtf8().size() > maxRequest - openVerb.size()) return false;
    for (const QChar c : url)
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    return true;
}

// Plain sockets: a second launch forwards before any application object exists.
InstanceChannel::Forward InstanceChannel::forward(const QString& url, const QString& path, int timeoutMs) {
    // An empty URL is valid and stands for a request to raise the window.
    if (!url.isEmpty() && !acceptable(url)) return Forward::Refused;
    const QByteArray file = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An equal length is refused too, as it would leave no room for the closing zero byte, which
    // the zeroed address supplies.
    if (size_t(file.size()) >= sizeof address.sun_path) return Forward::NotRunning;
    std::memcpy(address.sun_path, file.constData(), size_t(file.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Forward::NotRunning;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    // The limits also bound the wait for a place in a full backlog.
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return Forward::NotRunning;
    const QByteArray request = (url.isEmpty() ? raiseVerb : openVerb + url.toUtf8()) + '\n';
    qsizetype sent = 0;
    // send() may take only part of the request, so the rest is sent in turn. MSG_NOSIGNAL turns a
    // closed peer into an error instead of a SIGPIPE that would end the process.
    while (sent < request.size()) {
        const ssize_t n = ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        // Without its line end the request is never taken: sending it again is safe.
        if (n <= 0) return Forward::NotRunning;
        sent += n;
    }
    QByteArray answer;
    char chunk[64];
    while (!answer.contains('\n') && answer.size() < 64) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        // A timeout, an error and a closed connection all end here. The request was sent whole by
        // now, so the result is Unanswered rather than NotRunning, and handOver() does not send it
        // again.
        if (n <= 0) break;
        answer.append(chunk, qsizetype(n));
    }
    // "ok" means the request was accepted; it may still be waiting for the other side's deliver().
    if (answer.startsWith("ok\n")) return Forward::Delivered;
    if (answer.startsWith("refused\n")) return Forward::Refused;
    return Forward::Unanswered;
}

// NotRunning means that this process now holds the lock and is the one to start. Any other result
// means it does not hold it. The lock is tried before each forward, so a holder that ends in
// between is replaced rather than waited for.
InstanceChannel::Forward InstanceChannel::handOver(const QString& url, InstanceLock& lock, int waitMs) {
    using namespace std::chrono_literals;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (lock.take()) return Forward::NotRunning;
        if (lock.unusable()) return Forward::Unanswered;
        // Once the holder listens, it answers when its start-up lets it.
        const int answerMs = int(std::max<qint64>(waitMs - waited.elapsed(), 3000));
        // The wait for an answer is never under 3 seconds: with waitMs at 10000 and 9000 gone,
        // 3000 is allowed, not 1000. The whole call can therefore outlast waitMs.
        const Forward result = forward(url, lock.socketPath(), answerMs);
        if (result != Forward::NotRunning) return result;
        if (waited.hasExpired(waitMs)) return Forward::Unanswered;
        // The holder is starting, or has begun to quit: look again shortly.
        std::this_thread::sleep_for(20ms);
    }
}

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent) {}

InstanceChannel::~InstanceChannel() {
    if (m_server) m_server->close();
}

// Takes a lock of its own and keeps it only if listening succeeds; on failure it is released on
// return, so another process can have it.
bool InstanceChannel::listen(const QString& path) {
    if (m_server) return m_server->isListening();
    auto lock = std::make_unique<InstanceLock>(path);
    if (!lock->held()) return false;
    if (!startListening(path)) return false;
    m_ownLock = std::move(lock);
    return true;
}

// Only reads the lock and does not keep it: the caller must hold it for as long as this channel
// listens.
bool InstanceChannel::listen(const InstanceLock& lock) {
    if (m_server) return m_server->isListening();
    if (!lock.held()) return false;
    return startListening(lock.socketPath());
}

bool InstanceChannel::startListening(const QString& path) {
    // Only the lock's holder listens: a socket found there is left by a run that ended.
    QLocalServer::removeServer(path);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    server->setMaxPendingConnections(8);
    // The mask keeps the socket file private from the moment it is created, before the chmod
    // below. It applies to the whole process, so it is put back straight after.
    const mode_t previous = umask(0077);
    const bool listening = server->listen(path);
    umask(previous);
    if (!listening) {
        qCWarning(lcInstance()) << "cannot listen on" << path << server->errorString();
        delete server;
        return false;
    }
    ::chmod(QFile::encodeName(path).constData(), 0600);
    // Set only on success, so a failed listen can be tried again.
    m_server = server;
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection())
            serve(socket);
    });
    // A launch while this one quits finds no socket and waits for the lock, so it starts the
    // next instance instead of handing its URL to one that no longer serves.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, server, &QLocalServer::close);
    return true;
}

// The flag has to be set before the loop: otherwise pass() would put each request back in the list
// and the loop would not end. Requests kept back go out in order of arrival; later ones are
// emitted directly.
void InstanceChannel::deliver() {
    m_delivering = true;
    while (!m_waiting.isEmpty())
        pass(m_waiting.takeFirst());
}

void InstanceChannel::pass(const Request& request) {
    if (!m_delivering) {
        m_waiting.append(request);
    } else if (request.url.isEmpty()) {
        Q_EMIT raiseRequested();
    } else {
        Q_EMIT urlReceived(request.url);
    }
}

void InstanceChannel::serve(QLocalSocket* socket) {
    // The server is the parent of the sockets it hands out; with this object as parent, a socket
    // does not depend on the server's lifetime.
    socket->setParent(this);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    const std::optional<uid_t> peer = peerUser(socket);
    // A peer whose user cannot be told is turned away like a foreign one.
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
    // Shared with the handler below, because a request can arrive in several reads.
    auto pending = std::make_shared<Pending>();
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket, pending] {
        if (pending->answered) return;
        QByteArray* buffer = &pending->buffer;
        // Reads at most one byte over the limit, which is room for a full line and its line end. A
        // buffer of 4097 bytes without a line end is therefore too long, and the connection is
        // dropped.
        buffer->append(socket->read(maxRequest + 1 - buffer->size()));
        const qsizetype end = buffer->indexOf('\n');
        if (end < 0) {
            if (buffer->size() > maxRequest) socket->abort();
            return;
        }
        const QByteArray line = buffer->left(end);
        // One request per connection: whatever follows the first line is ignored.
        pending->answered = true;
        std::optional<Request> request;
        if (line == raiseVerb) {
            request = Request{};
        } else if (line.startsWith(openVerb)) {
            const QByteArray raw = line.mid(openVerb.size());
            const QString url = QString::fromUtf8(raw);
            // Decoding replaces malformed UTF-8, so encoding the result again and comparing it
            // finds bytes that were not valid text.
            if (url.toUtf8() == raw && acceptable(url)) request = Request{url};
        }
        if (!line.isEmpty() && !request)
            qCWarning(lcInstance()) << "refused a request that is not a vantile: URL";
        socket->write(request ? QByteArrayLiteral("ok\n") : QByteArrayLiteral("refused\n"));
        // Closes only after the answer has been written out.
        socket->disconnectFromServer();
        if (request) pass(*request);
    });
}

// ---- the start-up lock

QString InstanceLock::pathFor(const QString& socketPath) {
    // The ending is swapped: vantile-app.1000.socket becomes vantile-app.1000.lock.
    QString path = socketPath;
    if (path.endsWith(QLatin1String(".socket"))) path.chop(7);
    return path + QStringLiteral(".lock");
}

InstanceLock::InstanceLock(const QString& socketPath) : m_socketPath(socketPath) {
    take();
}

InstanceLock::~InstanceLock() {
    // Closing the descriptor releases the lock. The file stays, since removing it could let two
    // processes lock different files of the same name.
    if (m_fd >= 0) ::close(m_fd);
}

// False has two meanings: another process holds the lock and a later call may succeed, or the file
// is unfit and m_unusable makes every later call fail at once.
bool InstanceLock::take() {
    if (m_fd >= 0) return true;
    if (m_unusable) return false;
    const QString path = pathFor(m_socketPath);
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // With no runtime folder the lock lives in the shared temporary folder: a file another
    // user put there is never taken for ours.
    const char* unfit = fd < 0 ? std::strerror(errno) : nullptr;
    struct stat info {};
    // Checks the opened descriptor rather than the path, so the answer is about the very file that
    // gets locked.
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()))
        unfit = "not a file of this user";
    if (unfit) {
        qCWarning(lcInstance()) << "cannot use the lock file" << path << unfit;
        if (fd >= 0) ::close(fd);
        m_unusable = true;
        return false;
    }
    // Does not wait for the holder; the waiting is done in handOver().
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close() may change errno.
        const int error = errno;
        ::close(fd);
        // EWOULDBLOCK just means that the lock is held elsewhere, which is worth another try.
        if (error != EWOULDBLOCK) {
            qCWarning(lcInstance()) << "cannot lock" << path << QString::fromLocal8Bit(std::strerror(error));
            m_unusable = true;
        }
        return false;
    }
    // The open descriptor is the lock, so it is kept until the destructor.
    m_fd = fd;
    return true;
}
