/*
 * Keeps a copy of one library title in step with the store. A new id or one of ten store signals
 * leads to reload(), which replaces the copy, lets the subclass recompute and then notifies.
 */
#include "detail/EntryFacts.h"

#include "store/LibraryStore.h"

EntryFacts::EntryFacts(LibraryStore* store, QObject* parent)
    : QObject(parent), m_store(store ? store : LibraryStore::instance()) {
    // Without a store, reload() leaves the title empty whatever id is set.
    if (!m_store) return;
    for (auto signal : {&LibraryStore::entriesChanged, &LibraryStore::watchChanged,
                        &LibraryStore::overridesChanged, &LibraryStore::customArtworkChanged,
                        &LibraryStore::customBackdropsChanged, &LibraryStore::backdropFramingChanged,
                        &LibraryStore::tagStoreChanged, &LibraryStore::showsBackdropsChanged,
                        &LibraryStore::uiStyleChanged, &LibraryStore::logoRevisionChanged})
        connect(m_store, signal, this, &EntryFacts::reload);
}

void EntryFacts::setEntryID(const QString& id) {
    if (id == m_entryID) return;
    m_entryID = id;
    Q_EMIT entryIDChanged();
    reload();
}

void EntryFacts::reload() {
    m_entry = m_store && !m_entryID.isEmpty() ? m_store->entry(m_entryID) : std::nullopt;
    // Before changed(), so that listeners read facts computed from the new copy.
    update();
    Q_EMIT changed();
}
