#pragma once

#include "platform/core/Installed.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>

// The application's few secrets ("plexToken", "tmdb", "ticketDevice"), each a text under an
// account name, kept in the desktop's secret store under the service "com.morvane.VantilePlex".
// When the store refuses a value, the value is held in memory for the rest of the run instead.
// Both operations are synchronous and safe from any thread.
class Keychain {
public:
    Keychain() = delete;

    // What the keychain holds for the run: the values the secret store refused, by account (an
    // empty value stands for a refused deletion). The service owner installs one.
    struct State {
        QMutex lock;
        QHash<QString, QString> refused;
    };
    using Instance = Installed<State, Keychain>;

    // The value stored for the account, or nothing. A value held in memory this run wins over the
    // store, since it is always the newest one set.
    static std::optional<QString> get(const QString& account);

    // Stores the value, updating the item in place; an empty value deletes it. True when the value
    // is really stored, or really gone (deleted, never there, or no secret store at all); false
    // when the store refused, in which case the value (an empty one too) is what get() returns
    // for the rest of the run. Callers may ignore the result.
    static bool set(const QString& value, const QString& account);
};
