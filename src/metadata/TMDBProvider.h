#pragma once

#include "metadata/MetadataProvider.h"

// The TMDB catalogue. The credential is an API key (sent as the query item "api_key") or a
// read token beginning with "eyJ" (sent as "Authorization: Bearer ..."); it is never logged.
class TMDBProvider : public MetadataProviding {
public:
    MetadataSource source = MetadataSource::TMDB;
    QString credential; // as stored or typed, never trimmed
    QUrl base;          // the API origin with the path "/3"
    QUrl imageBase;     // the image origin with the path "/t/p/"
    QUrl videoSite;     // origin of the trailers' watch pages

    explicit TMDBProvider(QString credential, const CatalogueAddresses& addresses = {})
        : credential(std::move(credential)), base(addresses.tmdb), imageBase(addresses.tmdbImages),
          videoSite(addresses.videoSite) {}

    // At most 20 hits; MetadataError::missingKey without a credential, before any request.
    QCoro::Task<QList<MetadataCandidate>> search(MetadataQuery query,
                                                 CancelToken cancel = CancelToken()) const override;
    // One request with credits and videos, then one per season of a show (at most 5 at once).
    // A season that fails is left out; a cancelled call ends with CancelledError.
    QCoro::Task<MetadataDetails> details(QString id, MediaKind kind,
                                         CancelToken cancel = CancelToken()) const override;
    // Succeeds when the credential works (a search for "matrix" answers 2xx and decodes).
    QCoro::Task<> verify(CancelToken cancel = CancelToken()) const;

    bool isReadToken() const { return credential.startsWith(QLatin1String("eyJ")); }
};
