#pragma once

#include "models/Cancellation.h"
#include "models/Library.h"
#include "net/MetadataError.h"
#include "models/RawEnum.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <optional>

// What a search looks for.
struct MetadataQuery {
    QString title;
    std::optional<qint64> year;
    MediaKind kind = MediaKind::Movie;

    bool operator==(const MetadataQuery&) const = default;
};

// The catalogue the user chose.
enum class MetadataSource { Automatic, Cinemeta, TVmaze, TMDB };
template <> struct RawValues<MetadataSource> {
    static constexpr std::array table{std::pair{MetadataSource::Automatic, std::string_view("automatic")},
                                      std::pair{MetadataSource::Cinemeta, std::string_view("cinemeta")},
                                      std::pair{MetadataSource::TVmaze, std::string_view("tvmaze")},
                                      std::pair{MetadataSource::TMDB, std::string_view("tmdb")}};
};
inline size_t qHash(MetadataSource v, size_t seed = 0) {
    return hashRaw(v, seed);
}
inline constexpr std::array allMetadataSources{MetadataSource::Automatic, MetadataSource::Cinemeta,
                                               MetadataSource::TVmaze, MetadataSource::TMDB};

// One search hit.
struct MetadataCandidate {
    QString id;
    QString title;
    std::optional<QString> year;
    std::optional<QString> poster;
    QString overview;
    MediaKind kind = MediaKind::Movie;
    std::optional<QString> sourceLabel; // "Cinemeta", "TVmaze" or "TMDB" in merged lists

    bool operator==(const MetadataCandidate&) const = default;
};
size_t qHash(const MetadataCandidate& v, size_t seed = 0);

// The full metadata of one title.
struct MetadataDetails {
    QString id;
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
    std::optional<QUrl> trailerURL;
    QList<EpisodeInfo> episodes;

    bool operator==(const MetadataDetails&) const = default;
};

// Where the catalogues are. The store passes its settings; the defaults are the public services.
struct CatalogueAddresses {
    QUrl cinemeta = QUrl(QStringLiteral("https://v3-cinemeta.strem.io"));
    QUrl tvmaze = QUrl(QStringLiteral("https://api.tvmaze.com"));
    QUrl tmdb = QUrl(QStringLiteral("https://api.themoviedb.org/3"));
    QUrl tmdbImages = QUrl(QStringLiteral("https://image.tmdb.org/t/p/"));
    QUrl videoSite = QUrl(QStringLiteral("https://www.youtube.com"));
};

// A metadata catalogue. Implementations are small immutable values; every call works on its own
// copy of the provider, so the provider may go away while a call runs. Failures are exceptions:
// MetadataError, or the session's TransportError, DecodingError and CancelledError as they came.
class MetadataProviding {
public:
    virtual ~MetadataProviding() = default;

    // Hits in the catalogue's order.
    virtual QCoro::Task<QList<MetadataCandidate>> search(MetadataQuery query,
                                                         CancelToken cancel = CancelToken()) const = 0;
    // The details of a hit's `id`.
    virtual QCoro::Task<MetadataDetails> details(QString id, MediaKind kind,
                                                 CancelToken cancel = CancelToken()) const = 0;
};
