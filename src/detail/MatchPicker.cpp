/*
 * Runs the search for a title's catalogue match and applies the row the user picks. open() takes a
 * copy of the entry and starts the first search; later searches and choose() work on that copy
 * until close() drops it. Both jobs run as detached coroutines that may finish late, so each
 * carries a number taken at its start and leaves the picker alone if that number is no longer
 * current. m_searchGeneration moves on with each search, m_session just with open() and close().
 */
#include "detail/MatchPicker.h"

#include "net/MetadataError.h"
#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"
#include "store/LibraryStore.h"

VANTILE_LOCAL_LOG(lcMatchPicker, "detail")

// ---- MatchPicker

MatchPicker::MatchPicker(LibraryStore* store, QObject* parent)
    : QObject(parent), m_store(store ? store : LibraryStore::instance()),
      m_model(new MatchCandidateModel(this)) {
    if (m_store) {
        connect(m_store, &LibraryStore::sourceChanged, this, &MatchPicker::sourceChanged);
        // The missing-key rule reads the key; the footer does not, but a key typed in the
        // settings while the sheet is up is seen by the next search.
        connect(m_store, &LibraryStore::tmdbKeyChanged, this, &MatchPicker::sourceChanged);
    }
}

MatchPicker::~MatchPicker() = default;

// Takes effect at the next open(); an open sheet keeps the entry it has.
void MatchPicker::setEntryID(const QString& id) {
    if (id == m_entryID) return;
    m_entryID = id;
    Q_EMIT entryIDChanged();
}

// Typing starts no search by itself, unlike a change of kind.
void MatchPicker::setTerm(const QString& term) {
    if (term == m_term) return;
    m_term = term;
    Q_EMIT termChanged();
}

void MatchPicker::setKind(Kind kind) {
    if (kind == m_kind) return;
    m_kind = kind;
    Q_EMIT kindChanged();
    search();
}

// The order matters: a missing key also leaves the hits empty, so the error has to be tested
// before the empty state.
MatchPicker::Shows MatchPicker::shows() const {
    if (m_loading) return Spinner;
    if (m_error) return Message;
    if (m_hits.isEmpty()) return Empty;
    return Rows;
}

QString MatchPicker::sourceName() const {
    return m_store ? labelOf(m_store->source()) : labelOf(MetadataSource{});
}

void MatchPicker::open() {
    // Moving both numbers on makes a search or an apply from an earlier showing land nowhere.
    ++m_session;
    ++m_searchGeneration;
    m_entry = m_store ? m_store->entry(m_entryID) : std::nullopt;
    m_hits.clear();
    m_model->apply({});
    m_loading = false;
    m_error.reset();
    m_applying.reset();
    m_applyFailure.clear();
    const QString term = m_entry ? m_entry->parsedTitle : QString();
    const Kind kind = m_entry ? kindOf(m_entry->kind) : Movie;
    if (term != m_term) {
        m_term = term;
        Q_EMIT termChanged();
    }
    // Set directly rather than through setKind(), which would start a search of its own before the
    // one at the end.
    if (kind != m_kind) {
        m_kind = kind;
        Q_EMIT kindChanged();
    }
    Q_EMIT stateChanged();
    if (m_entry) search();
}

void MatchPicker::close() {
    ++m_session;
    ++m_searchGeneration;
    m_entry.reset();
    m_loading = false;
    m_applying.reset();
    m_applyFailure.clear();
    Q_EMIT stateChanged();
}

void MatchPicker::search() {
    if (!m_entry || !m_store) return;
    const quint64 generation = ++m_searchGeneration;
    m_loading = true;
    m_error.reset();
    m_applyFailure.clear();
    // The list shows the spinner; the hits come back as new rows.
    m_model->apply({});
    Q_EMIT stateChanged();
    startDetached(
        runSearch(QPointer<MatchPicker>(this), m_store, *m_entry, m_term, mediaKind(m_kind), generation),
        lcMatchPicker());
}

// Parameters are taken by value because the coroutine can outlive its caller, and the guarded
// pointers turn null if picker or store is destroyed while it waits.
QCoro::Task<> MatchPicker::runSearch(QPointer<MatchPicker> self, QPointer<LibraryStore> store,
                                     MediaEntry entry, QString term, MediaKind kind, quint64 generation) {
    if (!store) co_return;
    const QList<MetadataCandidate> found =
        co_await store->candidates(std::move(entry), std::move(term), kind);
    // If search 4 starts while 3 is still waiting, the result of 3 is dropped and the spinner
    // stays until 4 lands.
    if (!self || self->m_searchGeneration != generation) co_return;
    self->land(found);
}

void MatchPicker::land(const QList<MetadataCandidate>& found) {
    m_hits = found;
    m_loading = false;
    // An empty result alone is no error; it becomes one when the source isn't ready.
    if (found.isEmpty() && m_store && !m_store->sourceIsReady())
        m_error = MetadataError::missingKey().errorDescription();
    m_model->apply(found);
    Q_EMIT stateChanged();
}

bool MatchPicker::choose(int row) {
    // One apply at a time, and none during a search, when the rows have been cleared.
    if (!m_entry || !m_store || m_applying || m_loading) return false;
    if (row < 0 || row >= m_model->rowCount()) return false;
    const MetadataCandidate candidate = m_model->rows().at(row);
    m_applying = candidate.id;
    m_applyFailure.clear();
    Q_EMIT stateChanged();
    startDetached(
        runApply(QPointer<MatchPicker>(this), m_store, candidate, m_entry->id, mediaKind(m_kind), m_session),
        lcMatchPicker());
    return true;
}

QCoro::Task<> MatchPicker::runApply(QPointer<MatchPicker> self, QPointer<LibraryStore> store,
                                    MetadataCandidate candidate, QString entryID, MediaKind kind,
                                    quint64 session) {
    // The apply belongs to the store: it runs to its end even when the sheet has gone.
    bool done = false;
    if (store) done = co_await store->applyMatch(std::move(candidate), std::move(entryID), kind);
    // Compared with the session, not the search number: a change of kind during an apply starts a
    // new search, and the apply must still clear m_applying.
    if (!self || self->m_session != session) co_return;
    self->m_applying.reset();
    if (!done) self->m_applyFailure = applyFailureText();
    // The state is announced first, so whoever handles applied() finds the picker no longer busy.
    Q_EMIT self->stateChanged();
    if (done) Q_EMIT self->applied();
}

QString MatchPicker::introFor(const MediaEntry& entry) {
    return QStringLiteral("Read from disk as \u201C") + entry.parsedTitle +
           QStringLiteral("\u201D. Pick the right title and it'll stick through future scans.");
}

QString MatchPicker::applyFailureText() {
    return QStringLiteral("Couldn't fetch the details of that match. Nothing was changed.");
}
