#pragma once

#include "platform/core/FileWriter.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

// A FileWriter sink that holds every write until the test releases it, then writes the file
// atomically. It keeps what it was handed.
class HeldSink {
public:
    using Write = std::pair<QString, QByteArray>;

    FileWriter::Sink sink() const {
        return [s = m_state](const QString& path, const QByteArray& bytes, QString* error) {
            std::unique_lock lock(s->mutex);
            s->seen.append({path, bytes});
            s->changed.notify_all();
            s->changed.wait(lock, [&] { return s->open; });
            lock.unlock();
            return FileWriter::writeAtomically(path, bytes, error);
        };
    }

    // Lets the held write and every later one through.
    void release() {
        std::lock_guard lock(m_state->mutex);
        m_state->open = true;
        m_state->changed.notify_all();
    }
    // Waits until the sink has been handed `count` writes.
    bool waitForWrites(qsizetype count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, timeout, [&] { return m_state->seen.size() >= count; });
    }
    QList<Write> seen() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->seen;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        QList<Write> seen;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
