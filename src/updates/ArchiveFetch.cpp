/*
 * Downloads one URL into a new file and returns its SHA-256 and size. run() starts a worker thread
 * whose own event loop drives the transfer; blocks go to two further threads, one hashing and one
 * writing, and short queues hold the network back when either falls behind. Their errors travel as
 * exception pointers to fetch(), then through the job to the awaiting coroutine. The job is shared
 * with the worker, and run() reads its error and result only after the promise has finished.
 * stop() raises a flag that fetch() polls, then waits for the worker.
 */
#include "updates/ArchiveFetch.h"

#include "models/Cancellation.h"
#include "net/HttpSupport.h"
#include "net/MetadataError.h"
#include "net/Web.h"
#include "net/WhenFinished.h"

#include <QEventLoop>
#include <QFile>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

using namespace std::chrono_literals;

namespace {

QString systemText(int error) {
    return QString::fromLocal8Bit(QByteArray::fromStdString(std::generic_category().message(error)));
}

// Limits silence, not the whole transfer: the timer restarts on each sign of life, so a long
// download passes as long as no gap reaches 60 seconds.
constexpr std::chrono::milliseconds idleLimit = 60s;

// Aborts from the event loop, never inside one of the reply's signals, and only a reply that is
// still running.
void abortSoon(QNetworkReply* reply) {
    QMetaObject::invokeMethod(
        reply,
        [reply] {
            if (!reply->isFinished()) reply->abort();
        },
        Qt::QueuedConnection);
}
constexpr std::chrono::milliseconds reportGap = 100ms;

} // namespace

ArchiveFileError::ArchiveFileError(int error) : std::runtime_error(systemText(error).toStdString()) {}

struct ArchiveFetch::Job {
    QUrl url;
    QString path;
    Clock clock;
    std::atomic<bool> stopped{false};
    QPromise<void> promise;
    std::exception_ptr error;
    Result result;
    QPointer<QObject> context;
    std::function<void(double)> progress;

    void work() {
        try {
            fetch();
        } catch (...) {
            // An exception leaving the thread function would end the program, so it is kept for
            // run(), and stored before finish() lets run() go on.
            error = std::current_exception();
        }
        promise.finish();
    }

    void report(double fraction) {
        if (!context || !progress) return;
        // A body longer than its announced length would pass 1: 150 bytes of 100 are reported as
        // 1.0.
        fraction = std::clamp(fraction, 0.0, 1.0);
        QMetaObject::invokeMethod(
            context.data(), [progress = progress, fraction] { progress(fraction); }, Qt::QueuedConnection);
    }

    void fetch();
};

namespace {

// An open file written whole or not at all, closed when it goes (errors of closing ignored).
class BlockFile {
public:
    explicit BlockFile(const QString& path) {
        // O_EXCL makes an existing path fail rather than be overwritten, and O_NOFOLLOW refuses a
        // symbolic link as the last part of the path.
        m_fd = ::open(QFile::encodeName(path).constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (m_fd < 0) throw ArchiveFileError(errno);
    }
    ~BlockFile() {
        if (m_fd >= 0) ::close(m_fd);
    }
    BlockFile(const BlockFile&) = delete;
    BlockFile& operator=(const BlockFile&) = delete;

    void write(const char* data, qint64 size) {
        while (size > 0) {
            // A write may take less than asked: if 600 of 1000 bytes go, the next round offers the
            // remaining 400.
            const ssize_t n = ::write(m_fd, data, size_t(size));
            if (n < 0) {
                if (errno == EINTR) continue;
                throw ArchiveFileError(errno);
            }
            data += n;
            size -= n;
        }
    }

private:
    int m_fd = -1;
};

// SHA-256 (OpenSSL's, which uses the processor's instructions for it).
class Sha256 {
public:
    Sha256() : m_context(EVP_MD_CTX_new()) {
        if (!m_context || EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("SHA-256 is not available");
    }
    ~Sha256() { EVP_MD_CTX_free(m_context); }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const QByteArray& bytes) {
        EVP_DigestUpdate(m_context, bytes.constData(), size_t(bytes.size()));
    }
    // Ends the digest, so it is called once, after the last add(). The 32 bytes become 64
    // lower-case hex digits.
    QByteArray hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(m_context, digest, &length);
        return QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
    }

private:
    EVP_MD_CTX* m_context;
};

// Hands each block, in order, to `consume` on a thread of its own, holding at most a few
// blocks; the first exception `consume` throws ends it and is rethrown by push() and finish().
class Stage {
public:
    explicit Stage(std::function<void(const QByteArray&)> consume)
        : m_consume(std::move(consume)), m_thread([this] { loop(); }) {}
    // Blocks still queued are consumed before the thread ends, and an error from them is dropped
    // here. After finish() the thread is already joined.
    ~Stage() {
        {
            const std::lock_guard locked(m_lock);
            m_closed = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    void push(QByteArray block) {
        std::unique_lock locked(m_lock);
        // Blocks the caller while the queue is full. An error ends the wait as well, since nobody
        // would consume the block any more.
        m_changed.wait(locked, [this] { return m_queue.size() < maxQueued || m_error; });
        if (m_error) std::rethrow_exception(m_error);
        m_queue.push_back(std::move(block));
        locked.unlock();
        m_changed.notify_all();
    }
    // Waits until every block is consumed.
    void finish() {
        {
            const std::lock_guard locked(m_lock);
            m_closed = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable()) m_thread.join();
        if (m_error) std::rethrow_exception(m_error);
    }

private:
    // Includes the block being consumed, which stays at the front of the queue until it is done.
    static constexpr size_t maxQueued = 2;

    void loop() {
        for (;;) {
            std::unique_lock locked(m_lock);
            m_changed.wait(locked, [this] { return !m_queue.empty() || m_closed; });
            if (m_queue.empty()) return;
            // The copy shares its data, and the lock is released while it is consumed so that
            // push() can go on.
            QByteArray block = m_queue.front();
            locked.unlock();
            try {
                m_consume(block);
            } catch (...) {
                locked.lock();
                m_error = std::current_exception();
                m_queue.clear();
                locked.unlock();
                m_changed.notify_all();
                return;
            }
            locked.lock();
            m_queue.pop_front();
            locked.unlock();
            m_changed.notify_all();
        }
    }

    std::function<void(const QByteArray&)> m_consume;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_queue;
    bool m_closed = false;
    std::exception_ptr m_error;
    // Declared last, so that everything loop() uses is constructed before the thread starts.
    std::thread m_thread;
};

} // namespace

void ArchiveFetch::Job::fetch() {
    QNetworkAccessManager manager; // Qt's default redirect policy: never to a less safe scheme
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));
    // With this much unread the reply takes no more from the connection, so a slow disk slows the
    // transfer instead of filling memory.
    reply->setReadBufferSize(blockBytes);

    QEventLoop loop;
    std::exception_ptr failure;
    bool timedOut = false;
    // The blocks are hashed and written beside the transfer, each on a thread of its own.
    std::optional<BlockFile> file;
    Sha256 hash;
    std::atomic<qint64> expected = -1;
    qint64 written = 0; // by the writer
    std::optional<std::chrono::steady_clock::time_point> lastReport;
    const auto now = [this] { return clock ? clock() : std::chrono::steady_clock::now(); };
    // Declared after the file, hash and counters they use: destruction runs in reverse, so both
    // threads are joined before those go.
    std::optional<Stage> hasher;
    std::optional<Stage> writer;
    QByteArray buffer;
    qint64 received = 0;

    const auto stopWith = [&failure, &reply](std::exception_ptr e) {
        if (!failure) failure = std::move(e);
        abortSoon(reply.get());
    };
    // The status test and the file, once, when the body starts (or ends without one).
    const auto begin = [&]() -> bool {
        if (file) return true;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Tested before the file is made, so a 404 creates none. A reply without an HTTP status
        // passes.
        if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
            stopWith(std::make_exception_ptr(MetadataError::badResponse(status.toInt())));
            return false;
        }
        try {
            file.emplace(path);
        } catch (...) {
            stopWith(std::current_exception());
            return false;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // With -1, for an unknown length, the writer reports nothing and the 1.0 at the end is the
        // only report.
        expected = length.isValid() ? length.toLongLong() : -1;
        hasher.emplace([&hash](const QByteArray& block) { hash.add(block); });
        writer.emplace([&](const QByteArray& block) {
            file->write(block.constData(), block.size());
            written += block.size();
            const qint64 total = expected;
            if (total < 1) return;
            const auto t = now();
            // The first block reports at once; with blocks at 0, 40 and 120 ms, reports go out at
            // 0 and 120.
            if (!lastReport || t - *lastReport > reportGap) {
                lastReport = t;
                report(double(written) / double(total));
            }
        });
        return true;
    };
    const auto handOn = [&] {
        // Both stages share the same bytes. A fresh array follows, since refilling this one would
        // first copy it.
        hasher->push(buffer);
        writer->push(buffer);
        buffer = QByteArray();
    };
    const auto drain = [&] {
        if (failure || !begin()) return;
        try {
            while (reply->bytesAvailable() > 0) {
                if (buffer.isEmpty()) buffer.reserve(blockBytes);
                // Small arrivals are gathered into full blocks. With a block of 1000 and 600 held,
                // the read may take 400; if 250 arrive, the size is cut back to 850 and the next
                // round asks for 150.
                const qsizetype held = buffer.size();
                buffer.resize(blockBytes);
                const qint64 n = reply->read(buffer.data() + held, blockBytes - held);
                buffer.resize(held + qsizetype(std::max<qint64>(n, 0)));
                if (n <= 0) break;
                received += n;
                if (buffer.size() >= blockBytes) handOn();
            }
        } catch (...) {
            stopWith(std::current_exception());
        }
    };

    QTimer idle;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, reply.get(), [&timedOut, &reply] {
        timedOut = true;
        abortSoon(reply.get());
    });
    const auto busy = [&idle] { idle.start(idleLimit); };
    busy();
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &idle, busy);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &idle, busy);
    QObject::connect(reply.get(), &QNetworkReply::redirected, &idle, busy);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, drain);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);

    QTimer watch;
    // stop() runs on another thread and must not touch the reply, so its flag is polled here. This
    // is the timer's signal, not the reply's, so abort() can be called directly.
    QObject::connect(&watch, &QTimer::timeout, reply.get(), [this, &reply] {
        if (stopped.load()) reply->abort();
    });
    watch.start(50);

    // A quit() before exec() has no effect, so with a finished reply the loop would wait for a
    // signal already gone.
    if (!reply->isFinished()) loop.exec();
    watch.stop();
    idle.stop();

    // The cause of an abort is tested before the network error that the abort itself leaves on the
    // reply. A stop after this test is not noticed, and the rest runs to its end.
    if (stopped.load()) throw CancelledError();
    if (failure) std::rethrow_exception(failure);
    if (timedOut) throw TransportError(TransportError::Code::timedOut);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError code = reply->error();
    // An HTTP error status is let through, so that begin() reports the status itself.
    if (code != QNetworkReply::NoError && !(status.isValid() && HttpSupport::isHttpStatusError(code)))
        throw TransportError(HttpSupport::transportCode(code));
    // Takes the bytes still held by the reply. With an empty body it still opens the file and
    // starts both stages, which are needed below.
    drain();
    if (failure) std::rethrow_exception(failure);
    if (!begin()) std::rethrow_exception(failure);
    if (!buffer.isEmpty()) handOn();
    hasher->finish();
    writer->finish();
    report(1.0);
    // Both threads are joined by now, so hash and written are read without a lock.
    result.sha256Hex = hash.hex();
    result.bytes = written;
}

ArchiveFetch::ArchiveFetch(QUrl url, QString path, Clock clock) : m_job(std::make_shared<Job>()) {
    m_job->url = std::move(url);
    m_job->path = std::move(path);
    m_job->clock = std::move(clock);
}

ArchiveFetch::~ArchiveFetch() {
    stop();
}

void ArchiveFetch::stop() {
    // Set before the wait, which would otherwise last for the whole download. It is not cleared
    // again, so a run started afterwards ends with CancelledError.
    m_job->stopped = true;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
}

QCoro::Task<ArchiveFetch::Result> ArchiveFetch::run(QObject* context, std::function<void(double)> progress) {
    Q_ASSERT(!m_thread);
    m_job->context = context;
    m_job->progress = std::move(progress);
    m_job->promise.start();
    QFuture<void> future = m_job->promise.future();
    m_thread = QThread::create([job = m_job] { job->work(); });
    m_thread->setObjectName(QStringLiteral("update download"));
    m_thread->start();
    co_await whenFinished(future);
    // stop() may have taken the thread already.
    if (m_thread) {
        // The promise finishes just before the thread does, and a QThread must not be deleted
        // while it runs.
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    if (m_job->error) std::rethrow_exception(m_job->error);
    co_return m_job->result;
}
