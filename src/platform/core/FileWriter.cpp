#include "platform/core/FileWriter.h"

#include "platform/core/Logging.h"
#include "platform/core/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPromise>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

VANTILE_LOCAL_LOG(lcFiles, "files")

namespace {

using Clock = std::chrono::steady_clock;
using Promise = std::shared_ptr<QPromise<bool>>;

struct Job {
    FileWriter::Encoder encode;
    std::vector<Promise> promises;           // this save's and those of the saves it replaced
    std::chrono::milliseconds retryDelay{0}; // for a retry: the wait that came before it
};

// Bytes whose write failed, waiting for their next try.
struct Retry {
    QByteArray bytes;
    Clock::time_point due;
    std::chrono::milliseconds delay;
};

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identityOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

struct Kept {
    Identity identity;
    QString reason;
};

// What one write did: the bytes written or tried (none when there was nothing to write), and
// why they could not be written.
struct Outcome {
    std::optional<QByteArray> bytes;
    std::optional<QString> failure;
};

bool failWith(int code, QString* error) {
    if (error) *error = WholeFile::systemText(code);
    return false;
}

// Where the bytes go: through a link to a regular file, else the path itself.
QString replacedFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink()) return path;
    const QString target = info.canonicalFilePath();
    struct stat st {};
    if (!target.isEmpty() && ::stat(QFile::encodeName(target).constData(), &st) == 0 && S_ISREG(st.st_mode))
        return target;
    return path;
}

bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

bool syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL; // a file system that cannot sync folders
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}

} // namespace

struct FileWriter::State {
    Sink sink;
    std::mutex mutex;
    std::condition_variable wake; // work queued, a retry brought forward, or stopping
    std::condition_variable idle; // nothing queued and nothing running
    std::deque<QString> order;    // files with a waiting save, oldest first
    QHash<QString, Job> waiting;
    QHash<QString, Retry> failed;
    QHash<QString, Kept> kept;
    std::chrono::milliseconds firstRetry{std::chrono::seconds(5)};
    std::chrono::milliseconds longestRetry{std::chrono::minutes(5)};
    bool running = false;
    bool stopping = false;
    std::thread thread; // started by the first save

    std::mutex listenerMutex; // held while the listener runs, so setListener() waits for it
    Listener listener;

    void startLocked() {
        if (!thread.joinable()) thread = std::thread([this] { loop(); });
    }
    // Moves every failed write into the queue, to be tried at once.
    void queueRetriesLocked();
    void loop();
    Outcome write(const QString& path, const Encoder& encode, const std::optional<Kept>& keep, bool retry);
    void tell(const QString& path, const std::optional<QString>& failure);
};

FileWriter::FileWriter(Sink sink) : m_state(std::make_unique<State>()) {
    m_state->sink = sink ? std::move(sink) : Sink(&FileWriter::writeAtomically);
}

FileWriter::~FileWriter() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
        if (!m_state->failed.isEmpty()) m_state->startLocked();
    }
    m_state->wake.notify_all();
    if (m_state->thread.joinable()) m_state->thread.join();
}

QFuture<bool> FileWriter::save(const QString& path, Encoder encode) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    {
        std::lock_guard lock(m_state->mutex);
        auto it = m_state->waiting.find(path);
        if (it == m_state->waiting.end()) {
            m_state->order.push_back(path);
            it = m_state->waiting.insert(path, Job{});
        }
        it->encode = std::move(encode);
        it->retryDelay = std::chrono::milliseconds(0);
        it->promises.push_back(std::move(promise));
        m_state->startLocked();
    }
    m_state->wake.notify_one();
    return future;
}

void FileWriter::flush() {
    std::unique_lock lock(m_state->mutex);
    m_state->idle.wait(lock, [this] { return m_state->order.empty() && !m_state->running; });
}

void FileWriter::setRetryDelays(std::chrono::milliseconds first, std::chrono::milliseconds longest) {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->firstRetry = first;
        m_state->longestRetry = std::max(first, longest);
    }
    m_state->wake.notify_one();
}

void FileWriter::setListener(Listener listener) {
    std::lock_guard lock(m_state->listenerMutex);
    m_state->listener = std::move(listener);
}

void FileWriter::keep(const QString& path, const QString& reason) {
    const std::optional<Identity> identity = identityOf(path);
    if (!identity) return; // gone already: nothing to keep
    std::lock_guard lock(m_state->mutex);
    m_state->kept.insert(path, Kept{*identity, reason});
}

void FileWriter::release(const QString& path) {
    std::lock_guard lock(m_state->mutex);
    m_state->kept.remove(path);
}

void FileWriter::State::queueRetriesLocked() {
    for (auto it = failed.begin(); it != failed.end(); it = failed.erase(it)) {
        if (waiting.contains(it.key())) continue; // a newer save is queued already
        order.push_back(it.key());
        waiting.insert(it.key(),
                       Job{[bytes = it->bytes] { return std::optional<QByteArray>(bytes); }, {}, it->delay});
    }
}

void FileWriter::State::loop() {
    std::unique_lock lock(mutex);
    bool lastTry = false;
    for (;;) {
        if (order.empty()) {
            if (stopping) {
                if (lastTry || failed.isEmpty()) break;
                lastTry = true; // what failed gets one more try before the writer ends
                queueRetriesLocked();
                continue;
            }
            // Nothing queued: sleep until the next retry is due, or until woken.
            if (failed.isEmpty()) {
                wake.wait(lock);
                continue;
            }
            auto next = failed.begin();
            for (auto it = failed.begin(); it != failed.end(); ++it)
                if (it->due < next->due) next = it;
            if (Clock::now() < next->due) {
                wake.wait_until(lock, next->due);
                continue;
            }
            order.push_back(next.key());
            waiting.insert(
                next.key(),
                Job{[bytes = next->bytes] { return std::optional<QByteArray>(bytes); }, {}, next->delay});
            failed.erase(next);
        }

        const QString path = order.front();
        order.pop_front();
        Job job = waiting.take(path);
        std::optional<Kept> keep;
        if (auto it = kept.constFind(path); it != kept.cend()) keep = *it;
        running = true;
        lock.unlock();

        const Outcome outcome = write(path, job.encode, keep, job.retryDelay.count() != 0);
        for (const Promise& promise : job.promises) {
            promise->addResult(!outcome.failure && outcome.bytes.has_value());
            promise->finish();
        }

        lock.lock();
        if (outcome.bytes) {
            if (keep && !outcome.failure) kept.remove(path); // moved away meanwhile
            if (!outcome.failure) {
                failed.remove(path);
            } else if (!waiting.contains(path)) {
                // Kept for a later try, unless a newer save of the file is already queued.
                const std::chrono::milliseconds delay =
                    job.retryDelay.count() == 0 ? firstRetry : std::min(job.retryDelay * 2, longestRetry);
                failed.insert(path, Retry{*outcome.bytes, Clock::now() + delay, delay});
            }
        }
        running = false;
        if (order.empty()) idle.notify_all();
    }
    for (auto it = failed.cbegin(); it != failed.cend(); ++it)
        qCWarning(lcFiles).noquote()
            << QStringLiteral("Gave up writing %1: it keeps its previous content").arg(logSafe(it.key()));
    failed.clear();
}

Outcome FileWriter::State::write(const QString& path, const Encoder& encode, const std::optional<Kept>& keep,
                                 bool retry) {
    Outcome outcome;
    try {
        outcome.bytes = encode();
    } catch (const std::exception& error) {
        qCWarning(lcFiles).noquote() << "Could not encode" << logSafe(path) << ":"
                                     << logSafe(QString::fromUtf8(error.what()));
        return {};
    }
    if (!outcome.bytes) return {};
    QString error;
    if (keep && identityOf(path) == keep->identity) {
        error = keep->reason;
    } else if (retry && !QFileInfo(path).absoluteDir().exists()) {
        error = WholeFile::systemText(ENOENT); // a later try makes no folder that was taken away meanwhile
    } else if (sink(path, *outcome.bytes, &error)) {
        tell(path, std::nullopt);
        return outcome;
    }
    qCWarning(lcFiles).noquote() << "Could not write" << logSafe(path) << ":" << logSafe(error);
    outcome.failure = error;
    tell(path, outcome.failure);
    return outcome;
}

void FileWriter::State::tell(const QString& path, const std::optional<QString>& failure) {
    std::lock_guard lock(listenerMutex);
    if (listener) listener(path, failure);
}

bool FileWriter::writeAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    const QFileInfo target(replacedFile(path));
    const QString folder = target.absolutePath();
    QDir().mkpath(folder); // a failure shows in the open below
    const QByteArray folderName = QFile::encodeName(folder);
    const QByteArray targetName = QFile::encodeName(target.absoluteFilePath());

    // A file we may not write stays as it is, though the folder would let us replace it.
    if (::access(targetName.constData(), W_OK) != 0 && errno != ENOENT) return failWith(errno, error);

    // A new file of our own beside the target: never one that was there before.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = folderName + "/." + QFile::encodeName(target.fileName()) + ".tmp-" +
                    QByteArray::number(QRandomGenerator::global()->generate(), 16);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 100)) return failWith(errno, error);
    }
    const auto abandon = [&](int code) {
        ::close(fd);
        ::unlink(temporary.constData());
        return failWith(code, error);
    };

    // The file replaced keeps its permissions.
    struct stat st {};
    if (::stat(targetName.constData(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);

    if (!writeAll(fd, bytes)) return abandon(errno);
    if (::fsync(fd) != 0) return abandon(errno);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return failWith(code, error);
    }
    if (::rename(temporary.constData(), targetName.constData()) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return failWith(code, error);
    }
    // The new name survives a crash only once the folder is on disk too.
    if (!syncFolder(folderName)) return failWith(errno, error);
    return true;
}
