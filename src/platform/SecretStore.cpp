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
#include <QTimer>
#include <QWaitCondition>

#include <atomic>
#include <memory>

// QtKeychain's jobs are asynchronous, and its job queue is one object that belongs to the thread
// that ran the first job. So every job runs on one private thread with its own event loop (and,
// through Qt's GLib dispatcher, its own GLib main context for libsecret's callbacks). Synchronous
// callers wait for the answer with a deadline; asynchronous ones get it through a callback, or
// the time-out failure from a timer on that thread.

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

using Worker = SecretStore::Worker::Impl;

} // namespace

struct SecretStore::Worker::Impl {
    QThread thread;
    QObject* context = nullptr; // lives on `thread`
    // Requests whose callers gave up waiting and that have not ended yet.
    std::atomic<int> abandoned{0};
};

SecretStore::Worker::Worker() : m_impl(std::make_shared<Impl>()) {
    m_impl->thread.setObjectName(QStringLiteral("secret-store"));
    m_impl->context = new QObject;
    m_impl->context->moveToThread(&m_impl->thread);
    QObject::connect(&m_impl->thread, &QThread::finished, m_impl->context, &QObject::deleteLater);
    m_impl->thread.start();
}

// Stops the thread. A caller on another thread still waiting in run() keeps the rest alive until
// it counts itself out. A thread that does not stop in time is left behind: destroying a running
// QThread would abort the process.
SecretStore::Worker::~Worker() {
    m_impl->thread.quit();
    if (!m_impl->thread.wait(QDeadlineTimer(std::chrono::seconds(2))))
        (void)new std::shared_ptr<Impl>(m_impl);
}

namespace {

struct Pending {
    QMutex mutex;
    QWaitCondition done;
    bool finished = false;
    bool abandoned = false;
    Result result;
    SecretStore::Callback callback; // asynchronous requests only; taken by whoever ends them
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
        // libsecret does not see into a locked collection: an item there is not "not found".
        if (kind == Kind::read && job->error() == QKeychain::EntryNotFound &&
            itemRemains(job->service(), job->key())) {
            result.status = Status::otherError;
            result.code = int(QKeychain::AccessDenied);
            result.message =
                QStringLiteral("the item is there but cannot be read (its collection is locked)");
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
        const Result result = outcome(kind, done);
        SecretStore::Callback callback;
        {
            QMutexLocker lock(&pending->mutex);
            pending->result = result;
            pending->finished = true;
            if (pending->abandoned)
                --w->abandoned;
            else
                callback = std::move(pending->callback);
            pending->done.wakeAll();
        }
        if (callback) callback(result);
    });
    job->start();
}

// On the worker thread, when an asynchronous request has had its time.
void giveUp(const std::shared_ptr<Pending>& pending, Worker* w) {
    SecretStore::Callback callback;
    {
        QMutexLocker lock(&pending->mutex);
        if (pending->finished || pending->abandoned) return;
        pending->abandoned = true;
        ++w->abandoned;
        callback = std::move(pending->callback);
    }
    if (callback) callback(failure(QKeychain::OtherError, "the secret store did not answer in time"));
}

void runAsync(Kind kind, const QString& service, const QString& key, const QString& text,
              SecretStore::Callback done) {
    SecretStore::Worker* installed = SecretStore::Instance::current();
    if (!installed) return done(failure(QKeychain::OtherError, "no secret-store worker"));
    Worker* w = installed->impl().get();
    if (w->abandoned.load() > 0)
        return done(failure(QKeychain::OtherError, "an earlier request to the secret store has not ended"));

    auto pending = std::make_shared<Pending>();
    pending->callback = std::move(done);
    QMetaObject::invokeMethod(
        w->context,
        [=] {
            startJob(kind, service, key, text, pending, w);
            QTimer::singleShot(SecretStore::timeout, w->context, [pending, w] { giveUp(pending, w); });
        },
        Qt::QueuedConnection);
}

bool storable(const QString& text) {
    // The Secret Service API QtKeychain uses takes a C string: a NUL would cut the secret short,
    // and a broken UTF-16 string would not come back as it went in.
    return !text.contains(QChar(0)) && text.isValidUtf16();
}

Result run(Kind kind, const QString& service, const QString& key, const QString& text = {}) {
    // Held for the whole call: the owner may destroy the worker while this caller waits.
    SecretStore::Worker* installed = SecretStore::Instance::current();
    if (!installed) return failure(QKeychain::OtherError, "no secret-store worker");
    const std::shared_ptr<Worker> kept = installed->impl();
    Worker* w = kept.get();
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
    if (!storable(text)) return failure(QKeychain::OtherError, "the secret cannot be stored exactly");
    return run(Kind::write, service, key, text);
}

SecretStore::Result SecretStore::remove(const QString& service, const QString& key) {
    return run(Kind::remove, service, key);
}

void SecretStore::readAsync(const QString& service, const QString& key, Callback done) {
    runAsync(Kind::read, service, key, {}, std::move(done));
}

void SecretStore::writeAsync(const QString& service, const QString& key, const QString& text, Callback done) {
    if (!storable(text)) return done(failure(QKeychain::OtherError, "the secret cannot be stored exactly"));
    runAsync(Kind::write, service, key, text, std::move(done));
}

void SecretStore::removeAsync(const QString& service, const QString& key, Callback done) {
    runAsync(Kind::remove, service, key, {}, std::move(done));
}
