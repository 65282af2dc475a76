#pragma once

#include "metadata/MetadataProvider.h"

#include <optional>
#include <utility>

// How well a catalogue hit fits what a file name said: pure functions, any thread. Callers take
// the best hit when its score is at least matchThreshold.
class MetadataMatcher {
public:
    static constexpr double matchThreshold = 0.62;

    // 0.0 to 1.0: a title term (equal keys 1.0, one a prefix of the other 0.86, one contained in
    // the other 0.74, else the shared-word share) plus a year term when both sides have a year.
    static double score(const MetadataCandidate& candidate, const MetadataQuery& query);
    // The first candidate with the highest score; nothing for an empty list.
    static std::optional<std::pair<MetadataCandidate, double>>
    best(const QList<MetadataCandidate>& candidates, const MetadataQuery& query);

    MetadataMatcher() = delete;

private:
    static double similarity(const QString& a, const QString& b);
};
