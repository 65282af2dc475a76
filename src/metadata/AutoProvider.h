#pragma once

#include "metadata/CinemetaProvider.h"
#include "metadata/MetadataProvider.h"
#include "metadata/TMDBProvider.h"
#include "metadata/TVMazeProvider.h"

#include <exception>

// The automatic source: searches Cinemeta, TVmaze and (with a credential) TMDB together and
// merges their hits under tagged ids ("cinemeta:tt0903747", "tvmaze:169", "tmdb:1396"); details
// go back to the catalogue the id names, and a show's guide is completed from the others.
class AutoProvider : public MetadataProviding {
public:
    MetadataSource source = MetadataSource::Automatic;
    QString tmdbKey; // possibly empty; used without trimming
    CinemetaProvider cinemeta;
    TVMazeProvider tvmaze;
    CatalogueAddresses addresses;

    explicit AutoProvider(QString tmdbKey, const CatalogueAddresses& addresses = {})
        : tmdbKey(std::move(tmdbKey)), cinemeta(addresses), tvmaze(addresses), addresses(addresses) {}

    // Never fails: a catalogue that fails adds no hits.
    QCoro::Task<QList<MetadataCandidate>> search(MetadataQuery query,
                                                 CancelToken cancel = CancelToken()) const override;
    // The merged hits, and the failure of the first catalogue that failed (none when all answered),
    // so a caller can tell "nothing found" from "not asked".
    struct SearchOutcome {
        QList<MetadataCandidate> hits;
        std::exception_ptr failure;
    };
    QCoro::Task<SearchOutcome> searchReportingFailure(MetadataQuery query, CancelToken cancel = CancelToken()) const;
    // MetadataError::missingKey for a TMDB id without a credential; otherwise the failure of the
    // catalogue asked, as it came.
    QCoro::Task<MetadataDetails> details(QString id, MediaKind kind,
                                         CancelToken cancel = CancelToken()) const override;

    enum class Origin { cinemeta, tvmaze, tmdb };
    // The origin an id names and the catalogue's own id; untagged ids go to Cinemeta whole.
    static std::pair<Origin, QString> route(const QString& id);

    // The TMDB provider, when a credential is set.
    std::optional<TMDBProvider> tmdb() const;
};
