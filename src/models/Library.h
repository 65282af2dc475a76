#pragma once

#include "models/RawEnum.h"
#include "models/Utf8Text.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

struct WishlistItem;

enum class MediaKind { Movie, Show };
template <> struct RawValues<MediaKind> {
    static constexpr std::array table{std::pair{MediaKind::Movie, std::string_view("movie")},
                                      std::pair{MediaKind::Show, std::string_view("show")}};
};

enum class MatchState { Matched, Manual, Unmatched };
template <> struct RawValues<MatchState> {
    static constexpr std::array table{std::pair{MatchState::Matched, std::string_view("matched")},
                                      std::pair{MatchState::Manual, std::string_view("manual")},
                                      std::pair{MatchState::Unmatched, std::string_view("unmatched")}};
};

inline size_t qHash(MediaKind v, size_t seed = 0) {
    return hashRaw(v, seed);
}
inline size_t qHash(MatchState v, size_t seed = 0) {
    return hashRaw(v, seed);
}

// One video file of a title: a path on disk, or an http(s) address on a Plex server.
// Its text is kept as UTF-8 (a library holds about as many files as it has episodes).
struct MediaFileRef {
    Utf8Text path;
    Utf8Text filename;
    qint64 sizeBytes = 0;
    std::optional<qint64> season;
    std::optional<qint64> episode;
    std::optional<qint64> episodeEnd;
    std::optional<Utf8Text> plexRatingKey;
    std::optional<Utf8Text> serverPath;
    std::optional<double> durationSeconds;

    QString id() const { return path; }
    bool operator==(const MediaFileRef&) const = default;

    // The http(s) address of a server file, else a file URL of the path.
    QUrl url() const;
    // The part marker at the end of the file name's stem ("Film cd2.avi" -> 2).
    std::optional<qint64> partNumber() const;
    // The stem without its part marker; the parts of one film share it.
    QString groupKey() const;
    // "mp4", "m4v", "mov": preferred when several files hold one episode.
    static const QSet<QString>& nativeExtensions();
};

// An http(s) address: the scheme and "//" exactly as written (case-sensitive).
inline bool isWebAddress(const QString& text) {
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}

// A file on a Plex server: its path is an http(s) address.
inline bool isServerFile(const MediaFileRef& file) {
    const std::string_view path = file.path.utf8();
    return path.starts_with("http://") || path.starts_with("https://");
}

// One entry of a show's episode guide; its text is kept as UTF-8.
struct EpisodeInfo {
    qint64 season = 0;
    qint64 number = 0;
    Utf8Text title;
    Utf8Text overview;
    std::optional<Utf8Text> thumbnail;
    std::optional<QDateTime> airDate;
    std::optional<double> rating;

    // "2x5": season, "x", episode.
    QString id() const;
    bool operator==(const EpisodeInfo&) const = default;
};

// One title of the library, film or show.
struct MediaEntry {
    QString id;
    MediaKind kind = MediaKind::Movie;
    QString parsedTitle;
    std::optional<qint64> parsedYear;
    std::optional<QString> plexLibrary;
    std::optional<QString> metaID;
    QString title;
    std::optional<QString> year;
    QString overview;
    QStringList genres;
    std::optional<double> rating;
    std::optional<qint64> voteCount;
    std::optional<QString> poster;
    std::optional<QString> backdrop;
    std::optional<QString> logo;
    QStringList cast;
    std::optional<QString> runtime;
    std::optional<QString> trailerURL;
    QList<EpisodeInfo> episodes;
    QList<MediaFileRef> files;
    MatchState matchState = MatchState::Unmatched;
    QDateTime addedAt;

    // The catalogue title when there is one, else the title read from the file names.
    const QString& displayTitle() const { return title.isEmpty() ? parsedTitle : title; }
    bool operator==(const MediaEntry&) const = default;

    // Seasons of the guide and of the placed files, ascending.
    QList<qint64> seasons() const;
    // The file that plays an episode, preferring native extensions.
    std::optional<MediaFileRef> file(qint64 season, qint64 episode) const;
    // The guide of one season by episode number (stable).
    QList<EpisodeInfo> episodesInSeason(qint64 season) const;
    // A title record that shows a wishlist item in the title views.
    static MediaEntry placeholder(const WishlistItem& item);
};

// Moved in memory as they are when their lists grow.
Q_DECLARE_TYPEINFO(MediaFileRef, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(EpisodeInfo, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(MediaEntry, Q_RELOCATABLE_TYPE);

// The whole scanned library; no equality.
struct LibraryDocument {
    QList<MediaEntry> entries;
    std::optional<QDateTime> lastScan;
    QStringList scannedFolders;
    QStringList skippedFiles;
};

// The user's correction for one group of a title's files.
struct FileOverride {
    std::optional<QString> title;
    std::optional<qint64> season;
    std::optional<qint64> episode;

    bool operator==(const FileOverride&) const = default;
};

// Files of one title shown together (the parts of a multi-part film). Not persisted.
// A title the user wants but does not have.
struct WishlistItem {
    enum class Source { Vantile, Plex };

    QString id;
    QString title;
    std::optional<QString> year;
    MediaKind kind = MediaKind::Movie;
    std::optional<QString> poster;
    QString overview;
    QDateTime addedAt;
    Source source = Source::Vantile;

    bool operator==(const WishlistItem&) const = default;
};

template <> struct RawValues<WishlistItem::Source> {
    static constexpr std::array table{std::pair{WishlistItem::Source::Vantile, std::string_view("vantile")},
                                      std::pair{WishlistItem::Source::Plex, std::string_view("plex")}};
};
inline size_t qHash(WishlistItem::Source v, size_t seed = 0) {
    return hashRaw(v, seed);
}

size_t qHash(const MediaFileRef& v, size_t seed = 0);
size_t qHash(const EpisodeInfo& v, size_t seed = 0);
size_t qHash(const MediaEntry& v, size_t seed = 0);
size_t qHash(const FileOverride& v, size_t seed = 0);
size_t qHash(const WishlistItem& v, size_t seed = 0);

// An address field as the records keep it: the text of an absolute, well-formed URL, taken as
// written (a space or a stray "%" is refused). The reader refuses other text and the writer
// leaves such an optional field out.
bool isRecordURL(const QString& text);

// Containers kept as whole files.
using AttachmentMap = QHash<QString, QStringList>; // episode key -> attached file paths
using OverrideMap = QHash<QString, FileOverride>;  // title id "|" group key -> correction
using ArtworkMap = QHash<QString, QString>;        // title id -> chosen poster
using Wishlist = QList<WishlistItem>;
