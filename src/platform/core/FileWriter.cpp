#include "platform/core/FileWriter.h"

#include "platform/core/Logging.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPromise>
#include <QSaveFile>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

VANTILE_LOCAL_LOG(lcFiles, "files")

namespace {

using Promise = std::shared_ptr<QPromise<bool>>;

struct Job {
    FileWriter::Encoder encode;
    std::vector<Promise> promises; // this save's and those of the saves it replaced
};

} // namespace

struct FileWriter::State {
    Sink sink;
    std::mutex mutex;
    std::condition_variable wake; // work queued, or stopping
    std::condition_variable idle; // nothing queued and nothing running
    std::deque<QString> order;    // files with a waiting save, oldest first
    QHash<QString, Job> waiting;
    bool running = false;
    bool stopping = false;
    std::thread thread; // started by the first save

    void loop();
    bool write(const QString& path, const Encoder& encode);
};

FileWriter::FileWriter(Sink sink) : m_state(std::make_unique<State>()) {
    m_state->sink = sink ? std::move(sink) : Sink(&FileWriter::writeAtomically);
}

FileWriter::~FileWriter() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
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
        it->promises.push_back(std::move(promise));
        if (!m_state->thread.joinable()) m_state->thread = std::thread([state = m_state.get()] { state->loop(); });
    }
    m_state->wake.notify_one();
    return future;
}

void FileWriter::flush() {
    std::unique_lock lock(m_state->mutex);
    m_state->idle.wait(lock, [this] { return m_state->order.empty() && !m_state->running; });
}

void FileWriter::State::loop() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return !order.empty() || stopping; });
        if (order.empty()) return; // stopping, and everything written
        const QString path = order.front();
        order.pop_front();
        Job job = waiting.take(path);
        running = true;
        lock.unlock();

        const bool written = write(path, job.encode);
        for (const Promise& promise : job.promises) {
            promise->addResult(written);
            promise->finish();
        }

        lock.lock();
        running = false;
        if (order.empty()) idle.notify_all();
    }
}

bool FileWriter::State::write(const QString& path, const Encoder& encode) {
    std::optional<QByteArray> bytes;
    try {
        bytes = encode();
    } catch (const std::exception& error) {
        qCWarning(lcFiles).noquote() << "Could not encode" << logSafe(path) << ":"
                                     << logSafe(QString::fromUtf8(error.what()));
        return false;
    }
    if (!bytes) return false;
    QString error;
    if (sink(path, *bytes, &error)) return true;
    qCWarning(lcFiles).noquote() << "Could not write" << logSafe(path) << ":" << logSafe(error);
    return false;
}

bool FileWriter::writeAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("cannot make the folder ") + folder;
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        if (error) *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}
