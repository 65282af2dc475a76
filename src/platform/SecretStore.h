#pragma once

#include "platform/core/Installed.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// Access to the desktop's secret store (the Secret Service, or KWallet on KDE) through
// QtKeychain, while a Worker is installed. read(), write() and remove() block their caller
// until the store answers or `timeout` passes: for threads other than the GUI thread. The *Async
// forms never wait; their callback gets the same answer later. The secret store's calls all run on
// the worker's thread, in order. Nothing is ever kept in a plain-text file, and neither a secret
// nor a message that could hold one is logged.
class SecretStore {
public:
    enum class Status {
        ok,
        notFound,  // no item under this service and key
        noBackend, // no secret store on this session (no session bus, nothing serving secrets)
        otherError // refused, locked, timed out, or any other failure; see `code`
    };

    struct Result {
        Status status = Status::otherError;
        // QKeychain::Error as a number: 0 when ok, NoBackendAvailable (5) for noBackend, and for a
        // deletion that left the item in a locked collection CouldNotDeleteEntry (2).
        int code = 0;
        // The stored bytes, for a successful read.
        QByteArray value;
        // QtKeychain's description of a failure, for diagnostics; never holds the secret.
        QString message;

        bool ok() const { return status == Status::ok; }
    };

    // The thread the store's calls run on. The service owner starts one after the application
    // object and destroys it (stopping the thread) before that goes.
    class Worker {
    public:
        Worker();
        ~Worker();
        Worker(const Worker&) = delete;
        Worker& operator=(const Worker&) = delete;

        struct Impl;
        const std::shared_ptr<Impl>& impl() const { return m_impl; }

    private:
        std::shared_ptr<Impl> m_impl;
    };
    using Instance = Installed<Worker>;

    // How long one call waits for the store. A call that timed out leaves its request running;
    // until it ends, further calls fail at once rather than queue behind it.
    static constexpr std::chrono::milliseconds timeout{10'000};

    // An item in a locked collection that cannot be unlocked reads as otherError (AccessDenied),
    // never as notFound.
    static Result read(const QString& service, const QString& key);
    // Stores `text` as the item's UTF-8 secret, replacing an item of the same service and key in
    // place; when the store refuses, the old item stays as it was. A text the store's text form
    // cannot hold exactly (a NUL character, broken UTF-16) is refused without asking it.
    static Result write(const QString& service, const QString& key, const QString& text);
    // Deletes the item; deleting one that is not there succeeds or reports notFound. An item the
    // store could not reach (its collection locked) makes this an otherError, never a success.
    static Result remove(const QString& service, const QString& key);

    // Runs once with the answer, on the secret store's thread; with the time-out failure when
    // `timeout` passes first; at once, on the caller's thread, when the request fails before it
    // is sent. Dropped unrun only when the application object goes first.
    using Callback = std::function<void(const Result&)>;
    static void readAsync(const QString& service, const QString& key, Callback done);
    static void writeAsync(const QString& service, const QString& key, const QString& text, Callback done);
    static void removeAsync(const QString& service, const QString& key, Callback done);
};
