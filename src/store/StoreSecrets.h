#pragma once

#include <QString>

#include <functional>
#include <optional>

// The store's one way to the keychain, for the "tmdb" credential and the Plex token.
namespace StoreSecrets {

inline const QString tmdbAccount = QStringLiteral("tmdb");
inline const QString plexTokenAccount = QStringLiteral("plexToken");

std::optional<QString> read(const QString& account);
// An empty value removes the item.
void write(const QString& value, const QString& account);

// Replaces the keychain for this process (both empty: the keychain again).
void setBackendForTesting(std::function<std::optional<QString>(const QString&)> reader,
                          std::function<void(const QString&, const QString&)> writer);

} // namespace StoreSecrets
