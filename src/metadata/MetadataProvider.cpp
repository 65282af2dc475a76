#include "metadata/MetadataProvider.h"

#include <QHashFunctions>

namespace {

size_t hashOptional(const std::optional<QString>& v, size_t seed) {
    return v ? qHashMulti(seed, true, *v) : qHash(false, seed);
}

} // namespace

size_t qHash(const MetadataCandidate& v, size_t seed) {
    seed = qHashMulti(seed, v.id, v.title);
    seed = hashOptional(v.year, seed);
    seed = hashOptional(v.poster, seed);
    seed = qHashMulti(seed, v.overview, v.kind);
    return hashOptional(v.sourceLabel, seed);
}
