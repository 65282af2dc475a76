#pragma once

#include "metadata/Catalogues.h"
#include "models/Cancellation.h"
#include "models/Library.h"
#include "net/MetadataError.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <optional>

// What a search looks for.
struct MetadataQuery {
    QString title;
    std::optional<qint64> year;
    MediaKind kind = MediaKind::Movie;

    bool operator==(const MetadataQuery&) const = default;
};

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

// A metadata catalogue. Implementations are small immutable values; every call works on its own
// copy of the provider, so the provider may go away while a call runs. Failures are exceptions:
// MetadataError, or the session's TransportError, DecodingError and CancelledError as they came.
class MetadataProviding {
public:
    virtual ~MetadataProviding() = default;

    // Hits in the catalogue's order.
    virtual QCoro::Task<QList<MetadataCandidate>> search(MetadataQuery query,
                                                         CancelToken cancel = CancelToken()) const = 0;
    // The hits and the failure of the search, when it failed (none when it was answered in
    // full), so a caller can tell "nothing found" from "not asked"; CancelledError still throws.
    struct SearchOutcome {
        QList<MetadataCandidate> hits;
        std::exception_ptr failure;
    };
    virtual QCoro::Task<SearchOutcome> searchReportingFailure(MetadataQuery query,
                                                              CancelToken cancel = CancelToken()) const;
    // The details of a hit's `id`.
    virtual QCoro::Task<MetadataDetails> details(QString id, MediaKind kind,
                                                 CancelToken cancel = CancelToken()) const = 0;
};
