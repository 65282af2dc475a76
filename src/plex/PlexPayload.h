#pragma once

// The replies of a Plex Media Server and of the watchlist service, decoded strictly: the
// envelope "MediaContainer" is required, every member inside it is optional (missing or null:
// absent; a missing list: empty), members not listed are ignored, and a member of the wrong
// JSON type fails the whole reply with DecodingError.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct PlexPart {
    std::optional<QString> key;  // the server path that streams the file
    std::optional<QString> file; // the file's path on the server's disk
    std::optional<qint64> size;
};

struct PlexMedia {
    QList<PlexPart> parts;
};

// One metadata object of an items, episodes or extras reply; every listed member is checked
// in every reply.
struct PlexMetadata {
    std::optional<QString> ratingKey;
    std::optional<QString> title;
    std::optional<QString> summary;
    std::optional<qint64> year;
    std::optional<QString> thumb;
    std::optional<QString> art;
    std::optional<qint64> duration; // milliseconds
    std::optional<double> rating;
    std::optional<double> audienceRating;
    std::optional<qint64> addedAt; // seconds since 1970
    std::optional<qint64> index;
    std::optional<qint64> parentIndex;
    std::optional<QString> originallyAvailableAt;
    std::optional<QString> subtype;
    QStringList genres; // "tag" of each "Genre", elements without one skipped
    QStringList roles;  // "tag" of each "Role"
    QList<PlexMedia> media;
};

struct PlexDirectory {
    std::optional<QString> key;
    std::optional<QString> title;
    std::optional<QString> type;
};

struct PlexIdentityReply {
    std::optional<QString> friendlyName;
    std::optional<QString> machineIdentifier;
};

struct PlexWatchlistItem {
    std::optional<QString> guid;
    std::optional<QString> ratingKey;
    std::optional<QString> title;
    std::optional<qint64> year;
    std::optional<QString> type;
    std::optional<QString> thumb;
    std::optional<QString> summary;
    std::optional<qint64> addedAt;
};

namespace plex_payload {

QList<PlexMetadata> metadata(const QByteArray& body);
QList<PlexDirectory> directories(const QByteArray& body);
PlexIdentityReply identity(const QByteArray& body);
QList<PlexWatchlistItem> watchlist(const QByteArray& body);

} // namespace plex_payload
