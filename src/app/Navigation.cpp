/*
 * Derives the current page from the store and turns the back steps into changes of the store.
 * Changes flow one way: a step such as escape() sets a store field, the store's signal runs
 * update(), and update() recomputes the route and tells QML what differs. The steps therefore
 * never touch the cached route themselves. The instance has to be set before QML first asks for
 * the singleton.
 */
#include "app/Navigation.h"

#include "models/TextRules.h"
#include "store/LibraryStore.h"

#include <QJSEngine>

namespace {

Navigation* g_instance = nullptr;

} // namespace

Navigation::Navigation(LibraryStore* store, QObject* parent) : QObject(parent), m_store(store) {
    // entriesChanged is among them because a selection counts only while its title exists: when
    // the title is removed, the page changes although no navigation field did.
    for (auto signal : {&LibraryStore::selectedEntryIDChanged, &LibraryStore::searchTextChanged,
                        &LibraryStore::showingWishlistChanged, &LibraryStore::browseFilterChanged,
                        &LibraryStore::entriesChanged})
        connect(store, signal, this, &Navigation::update);
    // No signal has fired yet, so the first route is worked out here.
    update();
}

void Navigation::setInstance(Navigation* navigation) {
    g_instance = navigation;
}
Navigation* Navigation::instance() {
    return g_instance;
}

Navigation* Navigation::create(QQmlEngine*, QJSEngine*) {
    if (!g_instance) qFatal("Navigation: no instance set before the first view");
    // Without this the QML engine would take ownership of the object and delete it along with
    // itself.
    QJSEngine::setObjectOwnership(g_instance, QJSEngine::CppOwnership);
    return g_instance;
}

bool Navigation::searching(const LibraryStore& store) {
    return !trimmedBlanks(store.searchText()).isEmpty();
}

Navigation::Route Navigation::route(const LibraryStore& store) {
    // A selected id with no entry behind it falls through to the next rule, so with search text
    // present the page is Search and not an empty Detail.
    if (const auto entry = store.entry(store.selectedEntryID()))
        return {Page::Detail, std::nullopt, entry->id};
    if (searching(store)) return {Page::Search, std::nullopt, {}};
    if (store.showingWishlist()) return {Page::Wishlist, std::nullopt, {}};
    if (store.browseFilter()) return {Page::Browse, store.browseFilter(), {}};
    return {};
}

bool Navigation::canGoBack(const LibraryStore& store) {
    return store.selectedEntryID().has_value() || !store.searchText().isEmpty() ||
           store.browseFilter().has_value();
}

QVariant Navigation::pageFilter() const {
    // An invalid QVariant reaches QML as undefined when the page has no filter.
    return m_route.filter ? QVariant::fromValue(*m_route.filter) : QVariant();
}

bool Navigation::searching() const {
    return m_store && searching(*m_store);
}
bool Navigation::canGoBack() const {
    return m_canGoBack;
}

// Clears exactly one level per call, tested in the order route() uses. With "  " as search text
// over the wishlist, this closes the wishlist and leaves the blanks, while back() clears the
// blanks first.
void Navigation::escape() {
    if (!m_store) return;
    LibraryStore& store = *m_store;
    if (store.selectedEntryID())
        store.setSelectedEntryID(std::nullopt);
    else if (searching(store))
        store.setSearchText(QString());
    else if (store.showingWishlist())
        store.setShowingWishlist(false);
    else
        store.setBrowseFilter(std::nullopt);
}

void Navigation::back() {
    if (!m_store) return;
    LibraryStore& store = *m_store;
    if (store.selectedEntryID())
        store.setSelectedEntryID(std::nullopt);
    else if (!store.searchText().isEmpty())
        store.setSearchText(QString());
    else if (store.showingWishlist())
        store.setShowingWishlist(false);
    else
        store.setBrowseFilter(std::nullopt);
}

void Navigation::goHome() {
    if (!m_store) return;
    m_store->setBrowseFilter(std::nullopt);
    m_store->setSelectedEntryID(std::nullopt);
    m_store->setSearchText(QString());
}

void Navigation::showFilter(StoreEnums::FilterKind kind) {
    if (m_store) m_store->setBrowseFilter(LibraryFilter(kind));
}

void Navigation::toggleSidebar() {
    if (m_store) m_store->setShowingSidebar(!m_store->showingSidebar());
}

void Navigation::closeSidebar() {
    if (m_store) m_store->setShowingSidebar(false);
}

void Navigation::update() {
    if (!m_store) return;
    const Route next = route(*m_store);
    const bool back = canGoBack(*m_store);
    // The search page's text and the page itself both follow searchText.
    const bool searchChanged = next.page == Page::Search;
    // A route does not hold the search text, so going from "a" to "ab" leaves it equal; the extra
    // test still announces the change.
    if (next != m_route || searchChanged) {
        // Stored before the signal, since handlers read the page back through the getters.
        m_route = next;
        Q_EMIT pageChanged();
    }
    // Compared apart from the route because it can change alone: typing a blank on Home keeps the
    // page but makes canGoBack true.
    if (back != m_canGoBack) {
        m_canGoBack = back;
        Q_EMIT canGoBackChanged();
    }
}
