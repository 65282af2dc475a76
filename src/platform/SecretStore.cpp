#include "platform/SecretStore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QMap>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>

// QtKeychain's jobs are asynchronous, and its job queue is one object that belongs to the thread
// that ran the first job. So every job runs on one private thread with its own event loop (and,
// through Qt's GLib dispatcher, its own GLib main context for libsecret's callbacks), and callers
// from any thread wait for the answer with a deadline.

namespace {

using Result = SecretStore::Result;
using Status = SecretStore::Status;

enum class Kind { read, write, remove };

Result failure(int code, const char* message) {
    Result result;
    result.status = Status::otherError;
    result.code = code;
    result.message = QString::fromLatin1(message);
    return result;
}

class Worker {
public:
    // The worker, started on first use; nullptr without an application object or after it is gone.
    static Worker* instance();

    QThread thread;
    QObject* context = nullptr; // lives on `thread`
    // Requests whose callers gave up waiting and that have not ended yet.
    std::atomic<int> abandoned{0};

private:
    static void shutDown();
};

QMutex workerMutex;
Worker* worker = nullptr;
bool workerGone = false;

Worker* Worker::instance() {
    QMutexLocker lock(&workerMutex);
    if (workerGone) return nullptr;
    if (worker) return worker;
    if (!QCoreApplication::instance()) return nullptr;
    worker = new Worker;
    worker->thread.setObjectName(QStringLiteral("secret-store"));
    worker->context = new QObject;
    worker->context->moveToThread(&worker->thread);
    QObject::connect(&worker->thread, &QThread::finished, worker->context, &QObject::deleteLater);
    worker->thread.start();
    qAddPostRoutine(&Worker::shutDown);
    return worker;
}

// Runs while the application object is destroyed: stops the thread. Later calls fail at once.
// The worker itself is never freed: a caller on another thread may still be waiting in run()
// and counts itself out through it when its deadline passes (and a QThread that did not stop
// must not be destroyed).
void Worker::shutDown() {
    Worker* w = nullptr;
    {
        QMutexLocker lock(&workerMutex);
        w = worker;
        workerGone = true;
    }
    if (!w) return;
    w->thread.quit();
    w->thread.wait(QDeadlineTimer(std::chrono::seconds(2)));
}

struct Pending {
    QMutex mutex;
    QWaitCondition done;
    bool finished = false;
    bool abandoned = false;
    Result result;
};

// Whether anything on the session bus serves secrets (or could be started to): the Secret
// Service, or the KDE wallet QtKeychain talks to on KDE.
bool secretStoreOnBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    static const QStringList names = {QStringLiteral("org.freedesktop.secrets"),
                                      QStringLiteral("org.kde.kwalletd5"),
                                      QStringLiteral("org.kde.kwalletd")};
    for (const QString& name : names)
        if (bus.interface()->isServiceRegistered(name).value()) return true;
    const QStringList activatable = bus.interface()->activatableServiceNames().value();
    for (const QString& name : names)
        if (activatable.contains(name)) return true;
    return false;
}

// Whether the Secret Service still holds an item of QtKeychain's under this service and key,
// locked or not. libsecret cannot see into a locked collection, so a deletion there "succeeds"
// and leaves the item; the service's own search lists locked items too. Nothing is known (false)
// without an answer from the Secret Service.
bool itemRemains(const QString& service, const QString& key) {
    static const QMetaType attributesType = qDBusRegisterMetaType<QMap<QString, QString>>(); // a{ss}
    Q_UNUSED(attributesType);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    const QMap<QString, QString> attributes{{QStringLiteral("user"), key},
                                            {QStringLiteral("server"), service}};
    call << QVariant::fromValue(attributes);
    const QDBusMessage reply = bus.call(call, QDBus::Block, int(SecretStore::timeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) return false;
    for (const QVariant& paths : reply.arguments())
        if (!qdbus_cast<QList<QDBusObjectPath>>(paths).isEmpty()) return true;
    return false;
}

Result outcome(Kind kind, QKeychain::Job* job) {
    Result result;
    result.code = int(job->error());
    switch (job->error()) {
    case QKeychain::NoError:
    case QKeychain::EntryNotFound:
        if (kind == Kind::remove && itemRemains(job->service(), job->key())) {
            result.status = Status::otherError;
            result.code = int(QKeychain::CouldNotDeleteEntry);
            result.message = QStringLiteral("the item is still there (its collection is locked)");
            return result;
        }
        if (job->error() == QKeychain::NoError) {
            result.status = Status::ok;
            if (kind == Kind::read)
                result.value = static_cast<QKeychain::ReadPasswordJob*>(job)->binaryData();
            return result;
        }
        result.status = Status::notFound;
        break;
    case QKeychain::NoBackendAvailable:
        result.status = Status::noBackend;
        break;
    default:
        // libsecret reports a missing session bus or secret service as a plain error.
        if (secretStoreOnBus()) {
            result.status = Status::otherError;
        } else {
            result.status = Status::noBackend;
            result.code = int(QKeychain::NoBackendAvailable);
        }
        break;
    }
    result.message = job->errorString();
    return result;
}

// On the worker thread.
void startJob(Kind kind, const QString& service, const QString& key, const QString& text,
              const std::shared_ptr<Pending>& pending, Worker* w) {
    QKeychain::Job* job = nullptr;
    switch (kind) {
    case Kind::read:
        job = new QKeychain::ReadPasswordJob(service);
        break;
    case Kind::write: {
        auto* write = new QKeychain::WritePasswordJob(service);
        write->setTextData(text);
        job = write;
        break;
    }
    case Kind::remove:
        job = new QKeychain::DeletePasswordJob(service);
        break;
    }
    job->setInsecureFallback(false); // never a plain-text file instead of the secret store
    job->setAutoDelete(true);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [kind, pending, w](QKeychain::Job* done) {
        Result result = outcome(kind, done);
        QMutexLocker lock(&pending->mutex);
        pending->result = std::move(result);
        pending->finished = true;
        if (pending->abandoned) --w->abandoned;
        pending->done.wakeAll();
    });
    job->start();
}

Result run(Kind kind, const QString& service, const QString& key, const QString& text = {}) {
    Worker* w = Worker::instance();
    if (!w) return failure(QKeychain::OtherError, "no application object");
    if (w->abandoned.load() > 0)
        return failure(QKeychain::OtherError, "an earlier request to the secret store has not ended");

    auto pending = std::make_shared<Pending>();
    QMetaObject::invokeMethod(
        w->context, [=] { startJob(kind, service, key, text, pending, w); }, Qt::QueuedConnection);

    QMutexLocker lock(&pending->mutex);
    const QDeadlineTimer deadline(SecretStore::timeout);
    while (!pending->finished)
        if (!pending->done.wait(&pending->mutex, deadline)) break;
    if (pending->finished) return pending->result;
    pending->abandoned = true;
    ++w->abandoned;
    return failure(QKeychain::OtherError, "the secret store did not answer in time");
}

} // namespace

SecretStore::Result SecretStore::read(const QString& service, const QString& key) {
    return run(Kind::read, service, key);
}

SecretStore::Result SecretStore::write(const QString& service, const QString& key, const QString& text) {
    // The Secret Service API QtKeychain uses takes a C string: a NUL would cut the secret short,
    // and a broken UTF-16 string would not come back as it went in.
    if (text.contains(QChar(0)) || !text.isValidUtf16())
        return failure(QKeychain::OtherError, "the secret cannot be stored exactly");
    return run(Kind::write, service, key, text);
}

SecretStore::Result SecretStore::remove(const QString& service, const QString& key) {
    return run(Kind::remove, service, key);
}
