// Mutated library, watch, tags and side files fed to every record decoder: nothing may crash,
// and whatever decodes must encode and decode again to the same value.

#include "FuzzSupport.h"

#include "models/Json.h"

#include <cstdio>

namespace {

// A fixed seed rather than one drawn at run time, so runs start from the same point.
constexpr uint64_t kSeed = 0x5eed'0001;
constexpr int kMutationsPerSeed = 8000;

// Input that does not decode is no failure and is left uncounted. Once a value decodes, it must
// encode, its written form must decode, and both values must match; the first step to fail is
// reported with the original input.
template <class T>
void roundTrip(const QByteArray& input, DateForm form, fuzz::Tally& tally, const char* type) {
    const std::optional<T> first = decodeJson<T>(input, form);
    if (!first) return;
    tally.decoded();
    const std::optional<QByteArray> written = encodeJson(*first, form);
    if (!written) {
        tally.fail((QByteArray(type) + ": decoded but does not encode").constData(), input);
        return;
    }
    const std::optional<T> second = decodeJson<T>(*written, form);
    if (!second) {
        tally.fail((QByteArray(type) + ": written form does not read back: " + *written).constData(), input);
        return;
    }
    // Values are compared, not bytes: the input may differ from the written form in spacing or key
    // order.
    if (!fuzz::same(*first, *second))
        tally.fail((QByteArray(type) + ": read back differs: " + *written).constData(), input);
}

// The seed's own record type plays no part: a mutated library file is also tried as tags, artwork
// and the rest.
void feed(const QByteArray& input, fuzz::Tally& tally) {
    tally.input();
    roundTrip<LibraryDocument>(input, DateForm::iso8601, tally, "LibraryDocument");
    roundTrip<WatchState>(input, DateForm::iso8601, tally, "WatchState");
    roundTrip<TagStore>(input, DateForm::iso8601, tally, "TagStore");
    roundTrip<OverrideMap>(input, DateForm::iso8601, tally, "OverrideMap");
    roundTrip<AttachmentMap>(input, DateForm::iso8601, tally, "AttachmentMap");
    roundTrip<ArtworkMap>(input, DateForm::iso8601, tally, "ArtworkMap");
    roundTrip<Wishlist>(input, DateForm::referenceSeconds, tally, "Wishlist");
    roundTrip<Wishlist>(input, DateForm::iso8601, tally, "Wishlist (ISO dates)");
}

} // namespace

int main() {
    fuzz::Tally tally("fuzz_records");
    const auto seeds = fuzz::seeds(QStringLiteral("records"));
    QList<QByteArray> corpus;
    // The corpus is filled before the first mutation because mutate takes all of it beside the
    // seed.
    for (const auto& [name, bytes] : seeds)
        corpus.append(bytes);
    fuzz::Mutator mutator(kSeed);
    for (const QByteArray& seed : corpus) {
        // The unchanged seed goes first, so one seed makes 8001 inputs.
        feed(seed, tally);
        for (int i = 0; i < kMutationsPerSeed; ++i)
            feed(mutator.mutate(seed, corpus), tally);
    }
    return tally.finish();
}
