#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Writes whole files on a thread of its own, so a caller never waits on the disk. The caller
// hands over a closure that encodes its own copy of the value; the closure runs on the writer's
// thread. A save of a file that arrives while an earlier save of it is still waiting replaces
// that one: the latest wins, and at most one save waits per file. By default each write is
// atomic (a temporary file, synced, renamed over the target), so a failed write leaves the old
// file whole. A failure is logged, and what the caller holds in memory is untouched; the writer
// keeps the bytes that failed and tries them again later, and once more when it ends, until they
// land or a newer save of the file replaces them. Safe from any thread.
class FileWriter {
public:
    // The bytes to write; nothing when the value cannot be encoded (the old file then stays).
    using Encoder = std::function<std::optional<QByteArray>()>;
    // Puts the bytes at the path; false, with a reason, when it could not.
    using Sink = std::function<bool(const QString& path, const QByteArray& bytes, QString* error)>;
    // Told on the writer's thread after every write: no reason when the file now holds the bytes
    // written, otherwise why they could not be written. It must not call back into the writer.
    using Listener = std::function<void(const QString& path, const std::optional<QString>& failure)>;

    // `sink` replaces the atomic write (tests use a slow or failing one).
    explicit FileWriter(Sink sink = {});
    // Finishes every save queued and tries what failed once more, then stops.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Queues the save and returns at once. The future gives true once the file holds this save's
    // bytes, or those of a later save that replaced it; false when that write failed (it is then
    // tried again later) or there was nothing to write.
    QFuture<bool> save(const QString& path, Encoder encode);

    // Blocks until every save queued so far has been written or has failed. For the quit path
    // and tests.
    void flush();

    // A failed write is tried again after `first`, then after twice the time before each next
    // try, up to `longest` (by default 5 seconds, then up to 5 minutes).
    void setRetryDelays(std::chrono::milliseconds first, std::chrono::milliseconds longest);

    void setListener(Listener listener);

    // The file now at `path` is not to be replaced: each write to the path fails with `reason`
    // for as long as the path names that same file. Once it is moved away or deleted, writes go
    // ahead again; so they do after release().
    void keep(const QString& path, const QString& reason);
    void release(const QString& path);

    // The default sink: missing parent folders made, the bytes written to a new temporary file
    // beside the target and synced to disk, which then replaces the target; the folder is synced
    // last. A link to a regular file is written through; anything else at the path is replaced.
    // A failure of the write, the sync or the rename leaves the target as it was and no
    // temporary file behind; one of the folder's sync is reported too (the new bytes are in
    // place, but may not survive a crash).
    static bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
