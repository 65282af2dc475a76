/*
 * Supplies the functions the catalogue table points to and the lookups over that table. The client
 * headers are included here, so code that just reads the table does not depend on them.
 * AutoProvider comes back through the same `make` pointers to build the clients it merges.
 */
#include "metadata/Catalogues.h"

#include "metadata/AutoProvider.h"
#include "metadata/CinemetaProvider.h"
#include "metadata/TMDBProvider.h"
#include "metadata/TVMazeProvider.h"

namespace catalogues {

std::shared_ptr<const MetadataProviding> automatic(const QString& key, const CatalogueAddresses& addresses) {
    return std::make_shared<AutoProvider>(key, addresses);
}

std::shared_ptr<const MetadataProviding> cinemeta(const QString&, const CatalogueAddresses& addresses) {
    return std::make_shared<CinemetaProvider>(addresses);
}

std::shared_ptr<const MetadataProviding> tvmaze(const QString&, const CatalogueAddresses& addresses) {
    return std::make_shared<TVMazeProvider>(addresses);
}

std::shared_ptr<const MetadataProviding> tmdb(const QString& key, const CatalogueAddresses& addresses) {
    return std::make_shared<TMDBProvider>(key, addresses);
}

} // namespace catalogues

// The reference points into the constant table, so it stays valid for the whole run.
const Catalogue& catalogueOf(MetadataSource source) {
    for (const Catalogue& row : allCatalogues)
        if (row.source == source) return row;
    return allCatalogues.front();
}

// Compares exactly, case included: "tmdb" finds its row, "TMDB" does not.
const Catalogue* catalogueNamed(QStringView raw) {
    for (const Catalogue& row : allCatalogues)
        if (raw == QLatin1String(row.raw.data(), qsizetype(row.raw.size()))) return &row;
    return nullptr;
}

QString labelOf(MetadataSource source) {
    const std::string_view label = catalogueOf(source).label;
    return QString::fromLatin1(label.data(), qsizetype(label.size()));
}
