#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

class QObject;
class QThread;

// A file that could not be made or written; the text is the system's description.
class ArchiveFileError : public std::runtime_error {
public:
    explicit ArchiveFileError(int error);
};

// Streams one address into a file on a thread of its own, with its own network manager (no URL
// cache, nothing stored): a 1 MiB read buffer, the file written in 1 MiB blocks, every block fed
// to a SHA-256 as it is written (hashing and writing run beside the transfer, a few blocks
// behind at most). Memory stays near a few blocks whatever the file's size.
class ArchiveFetch {
public:
    static constexpr qint64 blockBytes = 1048576;

    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    struct Result {
        QByteArray sha256Hex; // lower-case
        qint64 bytes = 0;
    };

    // `path` must not exist yet; it is made with mode 0600. `clock` paces the progress reports
    // (default: the steady clock).
    ArchiveFetch(QUrl url, QString path, Clock clock = {});
    // Stops a running fetch and waits for its thread.
    ~ArchiveFetch();
    ArchiveFetch(const ArchiveFetch&) = delete;
    ArchiveFetch& operator=(const ArchiveFetch&) = delete;

    // Runs the fetch once. `progress` gets the fraction done on `context`'s thread: after a block
    // is written, when the length is known and more than 0.1 s passed since the last report,
    // and 1.0 at the end; clamped to 0...1. A status outside 200...299 throws
    // MetadataError::badResponse, a failure below HTTP TransportError (time-out: 60 s without
    // bytes), the file ArchiveFileError; a stopped fetch CancelledError.
    QCoro::Task<Result> run(QObject* context, std::function<void(double)> progress);

    // Ends a running fetch soon (from any thread).
    void stop();

private:
    struct Job;
    std::shared_ptr<Job> m_job;
    QThread* m_thread = nullptr;
};
