#pragma once

#include "metadata/MetadataProvider.h"

// The keyless Cinemeta catalogue of films and series.
class CinemetaProvider : public MetadataProviding {
public:
    MetadataSource source = MetadataSource::Cinemeta;
    QUrl base;      // the catalogue's origin; request paths are appended to it
    QUrl videoSite; // origin of the trailers' watch pages

    explicit CinemetaProvider(const CatalogueAddresses& addresses = {})
        : base(addresses.cinemeta), videoSite(addresses.videoSite) {}

    // "catalog/<series|movie>/top/search=<title>.json": at most 20 hits.
    QCoro::Task<QList<MetadataCandidate>> search(MetadataQuery query,
                                                 CancelToken cancel = CancelToken()) const override;
    // "meta/<series|movie>/<id>.json", with the episode guide of a series.
    QCoro::Task<MetadataDetails> details(QString id, MediaKind kind,
                                         CancelToken cancel = CancelToken()) const override;

    // An internet date and time, the same with fractional seconds, else the calendar day of the
    // first ten characters.
    static std::optional<QDateTime> parseDate(const QString& text);
};
