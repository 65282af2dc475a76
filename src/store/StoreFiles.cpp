#include "store/StoreFiles.h"

#include "library/Persistence.h"
#include "models/Json.h"
#include "platform/core/Logging.h"

#include <QSaveFile>
#include <QThread>

VANTILE_LOCAL_LOG(lcStoreFiles, "store")

namespace {

// Whole and atomic: the old file stays until the new one is complete.
bool writeAtomically(const QString& fileName, const QByteArray& bytes, QString& error) {
    QSaveFile file(Persistence::supportDirectory() + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

StoreFiles::StoreFiles() {
    // One writer: files are written one after another, each save of a file after the one before.
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
}

StoreFiles::~StoreFiles() { flush(); }

void StoreFiles::saveWatch(WatchState copy) {
    submit(Persistence::watchFile, [state = std::move(copy)] { return encodeJson(state); });
}

void StoreFiles::saveTags(TagStore copy) {
    submit(Persistence::tagsFile, [tags = std::move(copy)] { return encodeJson(tags); });
}

void StoreFiles::setWriteDelayForTesting(std::chrono::milliseconds delay) {
    QMutexLocker lock(&m_mutex);
    m_delay = delay;
}

void StoreFiles::submit(const QString& fileName, Encoder encode) {
    QMutexLocker lock(&m_mutex);
    Slot& slot = m_slots[fileName];
    slot.pending = std::move(encode);
    if (slot.running) return; // the running drain picks it up
    slot.running = true;
    m_pool.start([this, fileName] { drain(fileName); });
}

void StoreFiles::drain(const QString& fileName) {
    for (;;) {
        Encoder encode;
        std::chrono::milliseconds delay;
        {
            QMutexLocker lock(&m_mutex);
            Slot& slot = m_slots[fileName];
            if (!slot.pending) {
                slot.running = false;
                m_idle.wakeAll();
                return;
            }
            encode = std::move(*slot.pending);
            slot.pending.reset();
            delay = m_delay;
        }
        if (delay.count() > 0) QThread::msleep(static_cast<unsigned long>(delay.count()));
        const std::optional<QByteArray> bytes = encode();
        encode = nullptr; // the copy goes before the next one is taken
        QString error;
        if (!bytes) qCWarning(lcStoreFiles()).noquote() << "Could not encode" << fileName << "; it was not saved";
        else if (!writeAtomically(fileName, *bytes, error))
            qCWarning(lcStoreFiles()).noquote() << "Could not save" << fileName << ":" << error;
    }
}

void StoreFiles::flush() {
    QMutexLocker lock(&m_mutex);
    for (;;) {
        bool busy = false;
        for (const Slot& slot : std::as_const(m_slots)) busy = busy || slot.running;
        if (!busy) return;
        m_idle.wait(&m_mutex);
    }
}
