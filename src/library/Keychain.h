#pragma once

#include "platform/core/Installed.h"

#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>

// The application's few secrets ("plexToken", "tmdb", "ticketDevice"), each a text under an
// account name, kept in the desktop's secret store under the service "com.morvane.VantilePlex".
// When the store refuses a value, the value is held in memory for the rest of the run instead.
//
// get() and set() wait for the store (up to its time-out): they are for threads other than the
// GUI thread. The GUI thread uses fetch() and store(), which never wait. All four are safe from
// any thread, and requests reach the store in the order they are made.
class Keychain {
public:
    Keychain() = delete;

    // What the keychain holds for the run: values set this run that the store has not confirmed,
    // by account - those it has not answered yet, and those it refused. An empty value stands for
    // a deletion. Each set numbers its value, so the answer to an older request never clears a
    // newer value. The service owner installs one.
    struct Held {
        QString value;
        quint64 serial = 0;
    };
    struct State {
        QMutex lock;
        quint64 lastSerial = 0;
        QHash<QString, Held> held;
        // The latest value read or set this run, by account (nothing: no item).
        QHash<QString, std::optional<QString>> known;
    };
    using Instance = Installed<State, Keychain>;

    // The value stored for the account, or nothing. A value set this run that the store has not
    // taken (yet, or at all) wins over the store, since it is always the newest one.
    static std::optional<QString> get(const QString& account);

    // Stores the value, updating the item in place; an empty value deletes it. True when the value
    // is really stored, or really gone (deleted, never there, or no secret store at all); false
    // when the store refused, in which case the value (an empty one too) is what get() returns
    // for the rest of the run. Callers may ignore the result.
    static bool set(const QString& value, const QString& account);

    // get() without waiting: the future holds the answer once the store gives it (nothing when
    // it gives none in time), and is finished at once when a value set this run is still held.
    static QFuture<std::optional<QString>> fetch(const QString& account);

    // set() in the background: from this call on, get() and fetch() answer the new value; the
    // store is written after every earlier request, and a refusal is logged (without the value)
    // and keeps the value in memory for the run. The future holds what set() would return.
    static QFuture<bool> store(const QString& value, const QString& account);

    // The value last read or set this run, without asking the store; nothing when neither has
    // happened yet (the inner optional is empty when there is no item).
    static std::optional<std::optional<QString>> cached(const QString& account);

    // What a read found, for callers that must not take "could not read" for "nothing there":
    // the value (found), no item (notFound: the store said so, or the value set this run is a
    // deletion), or nothing known (unreadable: no secret store, a locked collection, a refusal,
    // no answer in time, stored bytes that are not UTF-8).
    struct Reading {
        enum class Outcome { found, notFound, unreadable };
        Outcome outcome = Outcome::unreadable;
        QString value; // when found
    };
    // fetch() with that answer; never waits.
    static QFuture<Reading> fetchReading(const QString& account);
};
