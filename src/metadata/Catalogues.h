#pragma once

// The catalogues the user can choose from, one row each: the stored "metadataSource" value, the
// label, whether it needs a key, the address that tells whether it can be reached, how the
// automatic source merges it, and how to make its client. Light: it pulls in no client.

#include "models/RawEnum.h"

#include <QString>
#include <QUrl>

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>

class MetadataProviding;

// The catalogue the user chose.
enum class MetadataSource { Automatic, Cinemeta, TVmaze, TMDB };

// Where the catalogues are. The store passes its settings; the defaults are the public services.
struct CatalogueAddresses {
    QUrl cinemeta = QUrl(QStringLiteral("https://v3-cinemeta.strem.io"));
    QUrl tvmaze = QUrl(QStringLiteral("https://api.tvmaze.com"));
    QUrl tmdb = QUrl(QStringLiteral("https://api.themoviedb.org/3"));
    QUrl tmdbImages = QUrl(QStringLiteral("https://image.tmdb.org/t/p/"));
    QUrl videoSite = QUrl(QStringLiteral("https://www.youtube.com"));
};

struct Catalogue {
    using Make = std::shared_ptr<const MetadataProviding> (*)(const QString& key,
                                                              const CatalogueAddresses& addresses);

    MetadataSource source;
    std::string_view raw;              // the stored value; also the tag of the automatic source's ids
    std::string_view label;            // as menus, settings and merged hit lists show it
    bool needsKey;                     // works only with the TMDB key
    QUrl CatalogueAddresses::*address; // asked before a scan whether it can be reached
    // The automatic source: where the catalogue's hits stand for a series (lower first; films
    // keep the table's order), whether it is asked for films, and whether a series from another
    // catalogue takes its artwork, trailer, rating, cast and genres where they are missing.
    int seriesRank;
    bool searchesFilms;
    bool enrichesSeries;
    Make make; // the client, made with the key (a catalogue that needs none ignores it)
};

namespace catalogues {
std::shared_ptr<const MetadataProviding> automatic(const QString& key, const CatalogueAddresses& addresses);
std::shared_ptr<const MetadataProviding> cinemeta(const QString& key, const CatalogueAddresses& addresses);
std::shared_ptr<const MetadataProviding> tvmaze(const QString& key, const CatalogueAddresses& addresses);
std::shared_ptr<const MetadataProviding> tmdb(const QString& key, const CatalogueAddresses& addresses);
} // namespace catalogues

// Every catalogue; the first row is the default.
inline constexpr std::array allCatalogues{
    Catalogue{MetadataSource::Automatic, "automatic", "Automatic", false, &CatalogueAddresses::cinemeta, 0,
              true, false, &catalogues::automatic},
    Catalogue{MetadataSource::Cinemeta, "cinemeta", "Cinemeta", false, &CatalogueAddresses::cinemeta, 1, true,
              true, &catalogues::cinemeta},
    Catalogue{MetadataSource::TVmaze, "tvmaze", "TVmaze", false, &CatalogueAddresses::tvmaze, 0, false, false,
              &catalogues::tvmaze},
    Catalogue{MetadataSource::TMDB, "tmdb", "TMDB", true, &CatalogueAddresses::tmdb, 2, true, false,
              &catalogues::tmdb},
};

template <> struct RawValues<MetadataSource> {
    static constexpr auto table = [] {
        std::array<std::pair<MetadataSource, std::string_view>, allCatalogues.size()> out{};
        for (std::size_t i = 0; i < allCatalogues.size(); ++i)
            out[i] = {allCatalogues[i].source, allCatalogues[i].raw};
        return out;
    }();
};
inline size_t qHash(MetadataSource v, size_t seed = 0) {
    return hashRaw(v, seed);
}
inline constexpr auto allMetadataSources = [] {
    std::array<MetadataSource, allCatalogues.size()> out{};
    for (std::size_t i = 0; i < allCatalogues.size(); ++i)
        out[i] = allCatalogues[i].source;
    return out;
}();
static_assert(allCatalogues[0].source == MetadataSource{}, "the default source is the enumeration's zero");

// The row of a source (the first row for a value outside the table).
const Catalogue& catalogueOf(MetadataSource source);
// The row whose raw text is `raw`, or none.
const Catalogue* catalogueNamed(QStringView raw);
QString labelOf(MetadataSource source);
