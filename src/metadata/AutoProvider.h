#pragma once

#include "metadata/Catalogues.h"
#include "metadata/MetadataProvider.h"

#include <memory>
#include <utility>

// The automatic source: searches every other catalogue of the table together (one that needs a
// key only with the key) and merges their hits under ids tagged with the catalogue's raw text
// ("cinemeta:tt0903747", "tvmaze:169", "tmdb:1396"); details go back to the catalogue the id
// names, and a show's guide is completed from the others.
class AutoProvider : public MetadataProviding {
public:
    MetadataSource source = MetadataSource::Automatic;
    QString tmdbKey; // possibly empty; used without trimming
    CatalogueAddresses addresses;

    explicit AutoProvider(QString tmdbKey, const CatalogueAddresses& addresses = {})
        : tmdbKey(std::move(tmdbKey)), addresses(addresses) {}

    // Never fails: a catalogue that fails adds no hits.
    QCoro::Task<QList<MetadataCandidate>> search(MetadataQuery query,
                                                 CancelToken cancel = CancelToken()) const override;
    // The merged hits, and the failure of the first catalogue that failed (in the order of their
    // series ranks; none when all answered).
    QCoro::Task<SearchOutcome> searchReportingFailure(MetadataQuery query,
                                                      CancelToken cancel = CancelToken()) const override;
    // MetadataError::missingKey for a TMDB id without a credential; otherwise the failure of the
    // catalogue asked, as it came.
    QCoro::Task<MetadataDetails> details(QString id, MediaKind kind,
                                         CancelToken cancel = CancelToken()) const override;

    // Where untagged ids go, whole.
    static constexpr MetadataSource untagged = MetadataSource::Cinemeta;
    // The catalogue an id's tag names and the catalogue's own id; untagged ids (and tags that
    // name no merged catalogue) go to `untagged` whole.
    static std::pair<MetadataSource, QString> route(const QString& id);

    // The client of a merged catalogue; none for one that needs a key while none is set.
    std::shared_ptr<const MetadataProviding> client(const Catalogue& catalogue) const;
};
