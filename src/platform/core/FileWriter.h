#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Writes whole files on a thread of its own, so a caller never waits on the disk. The caller
// hands over a closure that encodes its own copy of the value; the closure runs on the writer's
// thread. A save of a file that arrives while an earlier save of it is still waiting replaces
// that one: the latest wins, and at most one save waits per file. By default each write is
// atomic (a temporary file renamed over the target), so a failed write leaves the old file
// whole; a failure is logged, and what the caller holds in memory is untouched. Safe from any
// thread.
class FileWriter {
public:
    // The bytes to write; nothing when the value cannot be encoded (the old file then stays).
    using Encoder = std::function<std::optional<QByteArray>()>;
    // Puts the bytes at the path; false, with a reason, when it could not.
    using Sink = std::function<bool(const QString& path, const QByteArray& bytes, QString* error)>;

    // `sink` replaces the atomic write (tests use a slow or failing one).
    explicit FileWriter(Sink sink = {});
    // Finishes every save queued, then stops.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Queues the save and returns at once. The future gives true once the file holds this save's
    // bytes, or those of a later save that replaced it; false when that write failed or there
    // was nothing to write.
    QFuture<bool> save(const QString& path, Encoder encode);

    // Blocks until every save queued so far has been written or has failed. For the quit path
    // and tests.
    void flush();

    // The default sink: missing parent folders made, the bytes written to a temporary file
    // beside the target, which then replaces it.
    static bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
