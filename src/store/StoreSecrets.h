#pragma once

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

// The store's one way to the keychain, for the "tmdb" credential and the Plex token. Nothing here
// waits for the secret store: reads answer from what the keychain has read or been given this
// run, and writes go to the store in the background.
namespace StoreSecrets {

inline const QString tmdbAccount = QStringLiteral("tmdb");
inline const QString plexTokenAccount = QStringLiteral("plexToken");

// Reads both accounts from the secret store; the start-up awaits it before LibraryStore::init().
QFuture<void> prefetch();

// The value read or set this run; nothing before prefetch() has answered.
std::optional<QString> read(const QString& account);
// An empty value removes the item.
void write(const QString& value, const QString& account);

// Replaces the keychain for this process (both empty: the keychain again).
void setBackendForTesting(std::function<std::optional<QString>(const QString&)> reader,
                          std::function<void(const QString&, const QString&)> writer);

} // namespace StoreSecrets
