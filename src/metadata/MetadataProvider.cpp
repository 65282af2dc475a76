/*
 * Turns a provider's search into a value holding hits or a failure, which outcomeOf fills by
 * awaiting the task, and hashes candidates over the same fields that their equality compares.
 */
#include "metadata/MetadataProvider.h"

#include <QHashFunctions>

namespace {

// Mixing in whether a value is present gives an absent text and an empty one different hash
// inputs.
size_t hashOptional(const std::optional<QString>& v, size_t seed) {
    return v ? qHashMulti(seed, true, *v) : qHash(false, seed);
}

QCoro::Task<MetadataProviding::SearchOutcome> outcomeOf(QCoro::Task<QList<MetadataCandidate>> search) {
    MetadataProviding::SearchOutcome out;
    try {
        out.hits = co_await std::move(search);
    } catch (const CancelledError&) {
        // Has to precede the catch-all, which would store a cancellation as a failed search.
        throw;
    } catch (...) {
        out.failure = std::current_exception();
    }
    co_return out;
}

} // namespace

// The search is started here, on the provider's own copy, so the provider may go before it ends.
QCoro::Task<MetadataProviding::SearchOutcome>
MetadataProviding::searchReportingFailure(MetadataQuery query, CancelToken cancel) const {
    return outcomeOf(search(std::move(query), std::move(cancel)));
}

size_t qHash(const MetadataCandidate& v, size_t seed) {
    seed = qHashMulti(seed, v.id, v.title);
    seed = hashOptional(v.year, seed);
    seed = hashOptional(v.poster, seed);
    seed = qHashMulti(seed, v.overview, v.kind);
    return hashOptional(v.sourceLabel, seed);
}
