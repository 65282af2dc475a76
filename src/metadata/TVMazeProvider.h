#pragma once

#include "metadata/MetadataProvider.h"

// The keyless TVmaze catalogue; shows only.
class TVMazeProvider : public MetadataProviding {
public:
    MetadataSource source = MetadataSource::TVmaze;
    QUrl base; // the API's root address

    explicit TVMazeProvider(const CatalogueAddresses& addresses = {}) : base(addresses.tvmaze) {}

    // "search/shows?q=<title>": at most 20 hits. Films fail with MetadataError::notSupported.
    QCoro::Task<QList<MetadataCandidate>> search(MetadataQuery query,
                                                 CancelToken cancel = CancelToken()) const override;
    // "shows/<id>?embed[]=episodes&embed[]=cast". Films fail with MetadataError::notSupported.
    QCoro::Task<MetadataDetails> details(QString id, MediaKind kind,
                                         CancelToken cancel = CancelToken()) const override;
};
