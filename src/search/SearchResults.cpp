/*
 * Runs the store's query for the current term and passes the answer to the list model and the
 * count. A new term refreshes at once, while entriesChanged signals are gathered into one refresh
 * on a later event loop pass.
 */
#include "search/SearchResults.h"

#include "store/LibraryStore.h"

#include <QTimer>

#include <cstdio>

SearchResults::SearchResults(QObject* parent) : SearchResults(LibraryStore::instance(), parent) {}

SearchResults::SearchResults(LibraryStore* store, QObject* parent)
    : QObject(parent), m_store(store), m_model(new EntryListModel(store, this)) {
    if (m_store) connect(m_store, &LibraryStore::entriesChanged, this, &SearchResults::schedule);
}

void SearchResults::setTerm(const QString& term) {
    if (term == m_term) return;
    m_term = term;
    Q_EMIT termChanged();
    // Withdraws a refresh still waiting in the event loop, as the one below already covers it.
    m_queued = false;
    refresh();
}

QString SearchResults::countText() const {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(m_count));
    return QString::fromLatin1(buffer);
}

void SearchResults::schedule() {
    if (m_queued) return;
    m_queued = true;
    QTimer::singleShot(0, this, [this] {
        // setTerm may have refreshed since this shot was queued.
        if (!m_queued) return;
        m_queued = false;
        refresh();
    });
}

void SearchResults::refresh() {
    if (!m_store) return;
    ++m_refreshes;
    const QList<MediaEntry> found = m_store->results(m_term);
    m_model->apply(found);
    const int count = int(found.size());
    if (count == m_count) return;
    m_count = count;
    Q_EMIT countChanged();
}
