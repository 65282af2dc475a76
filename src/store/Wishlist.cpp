// The wishlist: titles the user wants, found in the catalogues or copied from the Plex
// watchlist, and their hand-over to the arrivals queue once the library holds them.

#include "metadata/MetadataProvider.h"
#include "models/Json.h"
#include "models/TextRules.h"
#include "platform/core/UserDefaults.h"
#include "plex/PlexClient.h"
#include "store/StoreInternal.h"
#include "store/StoreSecrets.h"

#include <QSet>

#include <algorithm>

namespace {

// One catalogue search; a failure is an empty result.
QCoro::Task<QList<MetadataCandidate>> searchOrNothing(std::shared_ptr<const MetadataProviding> provider,
                                                      MetadataQuery query) {
    // Both parameters are taken by value, so they live in the coroutine's frame after the caller's
    // temporaries are gone.
    QList<MetadataCandidate> out;
    try {
        out = co_await provider->search(query);
    } catch (...) {
        out.clear();
    }
    co_return out;
}

} // namespace

// The key titles are compared by: "Spider-Man: Homecoming" becomes "spidermanhomecoming". Going
// through UCS-4 tests characters outside the basic plane whole and not as two surrogates.
QString LibraryStore::normalized(const QString& text) {
    QString out;
    for (const char32_t c : text.toLower().toUcs4())
        if (QChar::isLetterOrNumber(c)) out.append(QString::fromUcs4(&c, 1));
    return out;
}

std::optional<MediaEntry> LibraryStore::libraryEntry(const QString& title,
                                                     const std::optional<QString>& year) const {
    const QString key = normalized(title);
    for (const MediaEntry& e : m_entries) {
        if (normalized(e.displayTitle()) != key) continue;
        // Years only rule a title out when both sides have one: a wish for "Dune" from 2021 skips
        // a library entry from 1984, but matches one without a year. The first match in m_entries
        // wins.
        if (!year || !e.year || *year == *e.year) return e;
    }
    return std::nullopt;
}

void LibraryStore::persistWishlist() {
    const std::optional<QByteArray> bytes = encodeJson(m_wishlist, DateForm::referenceSeconds);
    // When encoding fails, the list stored earlier stays as it is.
    if (!bytes) return;
    UserDefaults::standard().set(DefaultsKeys::wishlist, *bytes);
}

void LibraryStore::addToWishlist(const MetadataCandidate& candidate) {
    // The id alone decides whether a title is already listed; a second add leaves the first item
    // and its date untouched.
    const bool present = std::any_of(m_wishlist.cbegin(), m_wishlist.cend(),
                                     [&](const WishlistItem& w) { return w.id == candidate.id; });
    if (present) return;
    WishlistItem item;
    item.id = candidate.id;
    item.title = candidate.title;
    item.year = candidate.year;
    item.kind = candidate.kind;
    item.poster = candidate.poster;
    item.overview = candidate.overview;
    item.addedAt = now();
    item.source = WishlistItem::Source::Vantile;
    Wishlist wishlist = m_wishlist;
    // Newest first: the item goes to the front of a copy, which is then handed to the setter.
    wishlist.prepend(item);
    setWishlist(wishlist);
    persistWishlist();
}

void LibraryStore::addToWishlist(const WishlistItem& item) {
    const bool present = std::any_of(m_wishlist.cbegin(), m_wishlist.cend(),
                                     [&](const WishlistItem& w) { return w.id == item.id; });
    if (present) return;
    // Takes over an item that may come from another list, so its source and date are replaced:
    // from here on it counts as added in this app, now.
    WishlistItem copy = item;
    copy.source = WishlistItem::Source::Vantile;
    copy.addedAt = now();
    Wishlist wishlist = m_wishlist;
    wishlist.prepend(copy);
    setWishlist(wishlist);
    persistWishlist();
}

void LibraryStore::removeFromWishlist(const QString& id) {
    Wishlist wishlist = m_wishlist;
    wishlist.removeIf([&](const WishlistItem& w) { return w.id == id; });
    setWishlist(wishlist);
    persistWishlist();
}

QCoro::Task<QList<MetadataCandidate>> LibraryStore::searchWishlist(QString text) {
    const QString trimmed = trimmedBlanks(text);
    // Counted in code points, so a single character made of two surrogates is still too short to
    // search for.
    if (trimmed.toUcs4().size() < 2) co_return QList<MetadataCandidate>();
    // The store may be destroyed while the searches are awaited; this pointer then turns null, and
    // members must not be touched after that.
    QPointer<LibraryStore> self(this);
    const std::shared_ptr<const MetadataProviding> catalogue = provider();
    // Both searches run at once; each is awaited in turn.
    QCoro::Task<QList<MetadataCandidate>> films =
        searchOrNothing(catalogue, MetadataQuery{trimmed, std::nullopt, MediaKind::Movie});
    QCoro::Task<QList<MetadataCandidate>> series =
        searchOrNothing(catalogue, MetadataQuery{trimmed, std::nullopt, MediaKind::Show});
    const QList<MetadataCandidate> filmHits = co_await std::move(films);
    const QList<MetadataCandidate> seriesHits = co_await std::move(series);
    if (!self) co_return QList<MetadataCandidate>();

    QList<MetadataCandidate> out;
    // One set for both lists, so an id found in both appears once, at its place among the films.
    // Titles the library already holds are left out.
    QSet<QString> seen;
    for (const QList<MetadataCandidate>* hits : {&filmHits, &seriesHits}) {
        for (const MetadataCandidate& c : *hits) {
            if (seen.contains(c.id)) continue;
            seen.insert(c.id);
            if (!libraryEntry(c.title, c.year)) out.append(c);
        }
    }
    co_return out;
}

QCoro::Task<> LibraryStore::refreshPlexWatchlist(CancelToken cancel) {
    const QString token = StoreSecrets::read(StoreSecrets::plexTokenAccount).value_or(QString());
    if (m_librarySource != LibrarySource::Plex || token.isEmpty()) {
        // Without Plex as the source, or without a token, a list fetched earlier must not stay on
        // show.
        setPlexWatchlist({});
        co_return;
    }
    QPointer<LibraryStore> self(this);
    const QList<WishlistItem> items = co_await PlexClient::watchlist(token, cancel);
    // The pointer is checked before anything else touches the store. A cancelled refresh leaves
    // the previous list in place.
    if (!self || cancel.isCancelled()) co_return;
    Wishlist kept;
    // Compared with the library as it is after the wait, not as it was when the request began.
    for (const WishlistItem& item : items)
        if (!libraryEntry(item.title, item.year)) kept.append(item);
    setPlexWatchlist(kept);
}

void LibraryStore::reconcileWishlist() {
    // Runs before the early return below, so the queue is pruned even when no wish matches.
    pruneArrivals();
    // Holds copies of the entries, so the setters called further down cannot pull them away.
    QList<std::pair<QString, MediaEntry>> pairs; // (wishlist id, library title)
    for (const WishlistItem& item : std::as_const(m_wishlist))
        if (std::optional<MediaEntry> e = libraryEntry(item.title, item.year)) pairs.append({item.id, *e});
    if (pairs.isEmpty()) return;

    QSet<QString> paired;
    for (const auto& [id, entry] : std::as_const(pairs)) {
        // Marked before the queue check: a wish whose title is already queued adds no second
        // arrival but still leaves the wishlist.
        paired.insert(id);
        const bool queued = std::any_of(m_arrivals.cbegin(), m_arrivals.cend(),
                                        [&](const Arrival& a) { return a.entryID == entry.id; });
        if (queued) continue;
        QList<Arrival> arrivals = m_arrivals;
        arrivals.append(Arrival{entry.id, entry.displayTitle(), now(), std::nullopt});
        setArrivals(arrivals);
        persistArrivals();
    }
    // The wishes are removed only after the arrivals are persisted. If the program stops in
    // between, a title is on both lists and not lost from both; the next run finds it queued and
    // just drops the wish.
    Wishlist wishlist = m_wishlist;
    wishlist.removeIf([&](const WishlistItem& w) { return paired.contains(w.id); });
    setWishlist(wishlist);
    persistWishlist();
}
