// The arrivals queue: wishlist titles that turned up, boxed until they land in the grid.

#include "models/JsonRead.h"
#include "platform/core/UserDefaults.h"
#include "store/LibraryQueries.h"
#include "store/StoreInternal.h"

#include <algorithm>

namespace json {

template <> struct Codec<LibraryStore::Arrival> {
    static LibraryStore::Arrival read(Value& v, const Reader& r) {
        LibraryStore::Arrival a;
        // Each required field marks its own slot, 0 to 2, whatever order the fields come in.
        Required seen;
        for (auto field : v.get_object()) {
            const std::string_view k = keyOf(field);
            Value x = field.value();
            if (k == "entryID") {
                a.entryID = readString(x);
                seen.see(0);
            } else if (k == "title") {
                a.title = readString(x);
                seen.see(1);
            } else if (k == "queuedAt") {
                a.queuedAt = readDate(x, r);
                seen.see(2);
            } else if (k == "landedAt") {
                // Marks no slot: an arrival still in its box has no landing time, so the field may
                // be absent.
                a.landedAt = readOptional<QDateTime>(x, r);
            }
        }
        seen.check(3);
        return a;
    }
    static void write(JsonWriter& w, const LibraryStore::Arrival& a) {
        w.beginObject();
        w.field("entryID", a.entryID);
        w.field("title", a.title);
        w.field("queuedAt", a.queuedAt);
        w.field("landedAt", a.landedAt);
        w.endObject();
    }
};

} // namespace json

std::optional<QByteArray> LibraryStore::encodeArrivals(const QList<Arrival>& arrivals) {
    return json::encodeDocument(arrivals, DateForm::referenceSeconds);
}

std::optional<QList<LibraryStore::Arrival>> LibraryStore::decodeArrivals(const QByteArray& bytes) {
    if (bytes.isEmpty()) return std::nullopt;
    return json::decodeDocument<QList<Arrival>>(bytes, DateForm::referenceSeconds);
}

// When encoding fails, nothing is written and the value stored earlier stays.
void LibraryStore::persistArrivals() {
    const std::optional<QByteArray> bytes = encodeArrivals(m_arrivals);
    if (!bytes) return;
    UserDefaults::standard().set(DefaultsKeys::arrivals, *bytes);
}

// The result follows the order of the queue, not of the library. An arrival whose title is no
// longer in m_entries is skipped here but stays queued until pruneArrivals() runs.
QList<MediaEntry> LibraryStore::pendingArrivals() const {
    QList<MediaEntry> out;
    for (const Arrival& a : m_arrivals) {
        if (a.landedAt) continue;
        const auto it = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                     [&](const MediaEntry& e) { return e.id == a.entryID; });
        if (it != m_entries.cend()) out.append(*it);
    }
    return out;
}

// Stamps the first arrival with this id. An unknown id changes and writes nothing, and landing the
// same title again replaces the earlier time with the current one.
void LibraryStore::landArrival(const QString& entryID) {
    const auto it = std::find_if(m_arrivals.cbegin(), m_arrivals.cend(),
                                 [&](const Arrival& a) { return a.entryID == entryID; });
    if (it == m_arrivals.cend()) return;
    // The change is made on a copy, which leaves m_arrivals and the iterator into it intact until
    // setArrivals() takes the new list.
    QList<Arrival> arrivals = m_arrivals;
    arrivals[it - m_arrivals.cbegin()].landedAt = now();
    setArrivals(arrivals);
    persistArrivals();
}

QSet<QString> LibraryStore::pendingArrivalIDs() const {
    return LibraryQueries::pendingArrivalIDs(m_arrivals);
}

QList<MediaEntry> LibraryStore::hidingBoxed(const QList<MediaEntry>& list) const {
    return LibraryQueries::hidingBoxed(querySnapshot(), list);
}

QList<MediaEntry> LibraryStore::pinningLanded(const QList<MediaEntry>& list) const {
    return LibraryQueries::pinningLanded(querySnapshot(), list);
}

std::optional<QDateTime> LibraryStore::recentlyLanded(const MediaEntry& entry) const {
    return LibraryQueries::recentlyLanded(querySnapshot(), entry);
}

// Drops arrivals whose title has left the library and those that landed too long ago. One that has
// not landed never expires by age.
void LibraryStore::pruneArrivals() {
    const qsizetype before = m_arrivals.size();
    QSet<QString> ids;
    ids.reserve(m_entries.size());
    for (const MediaEntry& e : m_entries)
        ids.insert(e.id);
    // One reading of the clock serves the whole pass, so every arrival is measured against the
    // same moment.
    const QDateTime at = now();
    QList<Arrival> kept;
    for (const Arrival& a : m_arrivals) {
        if (!ids.contains(a.entryID)) continue;
        // Milliseconds become fractional seconds, so 2500 ms counts as 2.5. An age exactly equal
        // to the window is kept, as is a landing time ahead of the clock, whose age is negative.
        if (a.landedAt && double(a.landedAt->msecsTo(at)) / 1000.0 > landingWindowSeconds) continue;
        kept.append(a);
    }
    setArrivals(kept);
    // The loop can only leave arrivals out, so an equal count means an unchanged list and the
    // write is spared.
    if (m_arrivals.size() != before) persistArrivals();
}

// Replaces the whole queue, in memory and on disk, with up to count titles that have no watch
// progress, in library order. A count of zero or less empties it.
void LibraryStore::seedArrivalsForTesting(int count) {
    QList<Arrival> seeded;
    const QDateTime at = now();
    for (const MediaEntry& e : m_entries) {
        if (seeded.size() >= count) break;
        if (m_watch.progress(e, at) != 0) continue;
        seeded.append(Arrival{e.id, e.displayTitle(), at, std::nullopt});
    }
    setArrivals(seeded);
    persistArrivals();
}
