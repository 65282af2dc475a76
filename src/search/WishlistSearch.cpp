/*
 * Turns typing into a delayed store search and lists the first hits, each with a flag for being on
 * the wishlist already. setQuery cancels the previous token, then either empties the results at
 * once or arms the pause timer, whose callback starts run; run awaits the search and publishes
 * only while its token is live. stateChanged is emitted after the hits and the searching flag are
 * set, because showsNoMatches is worked out from both and the query.
 */
#include "search/WishlistSearch.h"

#include "models/TextRules.h"
#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"
#include "store/LibraryStore.h"

#include <QTextBoundaryFinder>
#include <QUrl>

#include <algorithm>

VANTILE_LOCAL_LOG(lcWishlist, "wishlist")

// ---- CandidateListModel

CandidateListModel::CandidateListModel(LibraryStore* store, QObject* parent)
    : CandidateModel(parent), m_store(store) {
    if (!m_store) return;
    connect(m_store, &LibraryStore::wishlistChanged, this, [this] {
        // The signal doesn't say which item changed, so the flag is announced for all rows. With
        // no rows, index(-1) would be invalid, hence the guard.
        if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {AddedRole});
    });
}

bool CandidateListModel::isAdded(const LibraryStore* store, const QString& id) {
    if (!store) return false;
    const Wishlist& wishlist = store->wishlist();
    return std::any_of(wishlist.cbegin(), wishlist.cend(), [&](const WishlistItem& w) { return w.id == id; });
}

void CandidateListModel::apply(const QList<MetadataCandidate>& hits) {
    const int before = rowCount();
    // With 11 hits the model gets rows 0 to 7, while WishlistSearch::hits() still holds all 11; a
    // shorter list passes whole.
    applyRows(hits.mid(0, maxRows));
    if (rowCount() != before) Q_EMIT countChanged();
}

std::optional<MetadataCandidate> CandidateListModel::at(int row) const {
    if (row < 0 || row >= rowCount()) return std::nullopt;
    return rowAt(row);
}

QVariant CandidateListModel::data(const QModelIndex& index, int role) const {
    if (role != AddedRole) return CandidateModel::data(index, role);
    if (!index.isValid() || index.model() != this || index.row() >= rowCount()) return {};
    return isAdded(m_store, rowAt(index.row()).id);
}

QHash<int, QByteArray> CandidateListModel::roleNames() const {
    QHash<int, QByteArray> names = CandidateModel::roleNames();
    names.insert(AddedRole, "added");
    return names;
}

// ---- WishlistSearch

WishlistSearch::WishlistSearch(QObject* parent) : WishlistSearch(LibraryStore::instance(), parent) {}

WishlistSearch::WishlistSearch(LibraryStore* store, QObject* parent)
    : QObject(parent), m_store(store), m_results(new CandidateListModel(store, this)),
      m_timer(std::make_unique<EventLoopPauseTimer>()) {
    // The search function holds a guarded pointer to the store instead of `this`, because run
    // keeps its own copy that can outlive this object.
    QPointer<LibraryStore> held(store);
    m_search = [held](QString text) -> QCoro::Task<QList<MetadataCandidate>> {
        if (!held) co_return QList<MetadataCandidate>();
        co_return co_await held->searchWishlist(std::move(text));
    };
    m_pending.cancel();
}

WishlistSearch::~WishlistSearch() {
    m_pending.cancel();
    // The timer's callback captures a bare `this`, so it must not fire once destruction has begun.
    if (m_timer) m_timer->stop();
}

void WishlistSearch::setPauseTimer(std::unique_ptr<PauseTimer> timer) {
    if (m_timer) m_timer->stop();
    m_timer = std::move(timer);
}

void WishlistSearch::setSearch(Search search) {
    m_search = std::move(search);
}

int WishlistSearch::perceivedLength(const QString& text) {
    if (text.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Each call moves to the end of the next cluster and gives -1 after the last. An "e" with a
    // combining accent followed by "a" is three QChars, but the boundaries are 2 and 3, so the
    // count is 2.
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

bool WishlistSearch::showsNoMatches() const {
    return m_results->count() == 0 && !m_query.isEmpty() && !m_searching;
}

void WishlistSearch::setQuery(const QString& text) {
    if (text == m_query) return;
    m_query = text;
    Q_EMIT queryChanged();

    // Both are needed: the token stops a search already awaiting its answer, the timer one still
    // in its pause.
    m_pending.cancel();
    m_timer->stop();
    const QString trimmed = trimmedBlanks(text);
    // " a " trims to one character, so the old hits go at once, without a pause; "ab" goes on to
    // search.
    if (perceivedLength(trimmed) < 2) {
        setHits({}, false);
        setSearching(false);
        Q_EMIT stateChanged();
        return;
    }
    // Set at the keystroke, not when the search begins, so showsNoMatches stays false during the
    // pause. The earlier hits stay listed until new ones arrive.
    setSearching(true);
    Q_EMIT stateChanged();
    m_pending = CancelToken();
    const CancelToken token = m_pending;
    m_timer->restart(pause, [this, trimmed, token] {
        startDetached(run(QPointer<WishlistSearch>(this), m_search, trimmed, token), lcWishlist());
    });
}

// `search` is taken by value because a lambda coroutine reads its captures from the function
// object, which has to live until the awaited task ends.
QCoro::Task<> WishlistSearch::run(QPointer<WishlistSearch> self, Search search, QString text,
                                  CancelToken cancel) {
    if (!self || cancel.isCancelled() || !search) co_return;
    const QList<MetadataCandidate> hits = co_await search(std::move(text));
    // If "al" answers after the user has typed "ali", its token is cancelled: its hits are dropped
    // and the searching flag is left to the newer search.
    if (!self || cancel.isCancelled()) co_return;
    self->setHits(hits, true);
    self->setSearching(false);
    Q_EMIT self->stateChanged();
}

void WishlistSearch::setHits(const QList<MetadataCandidate>& hits, bool animated) {
    m_hits = hits;
    // Told before the rows change, so the box knows how to show the change.
    if (animated != m_animated) {
        m_animated = animated;
        Q_EMIT lastChangeAnimatedChanged();
    }
    m_results->apply(hits);
}

void WishlistSearch::setSearching(bool on) {
    if (on == m_searching) return;
    m_searching = on;
    Q_EMIT searchingChanged();
}

void WishlistSearch::clear() {
    setHits({}, false);
    // setQuery returns early when the text is unchanged, so with an empty field the signal has to
    // come from here. Otherwise setQuery cancels the pending search and signals.
    if (m_query.isEmpty()) {
        Q_EMIT stateChanged();
        return;
    }
    setQuery(QString());
}

void WishlistSearch::add(int row) {
    const std::optional<MetadataCandidate> hit = m_results->at(row);
    if (!hit || !m_store || CandidateListModel::isAdded(m_store, hit->id)) return;
    m_store->addToWishlist(*hit);
}
