/*
 * Feeds two list models from the store's wishlist and Plex watchlist, and runs one cancellable
 * refresh of the latter per appearance. The constructor fills both models, then store signals
 * re-apply the whole list and the base model works out the row changes. Edits go the other way:
 * remove and copyToWishlist only call the store and never touch the rows. The presence object
 * takes appear and leave as callbacks; they share m_appeared and m_refresh, so a refresh that
 * outlives its appearance can't alter the page.
 */
#include "search/WishlistPage.h"

#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"
#include "store/LibraryStore.h"

VANTILE_LOCAL_LOG(lcWishlistPage, "wishlist")

// ---- WishlistItemModel

QString WishlistItemModel::toolTip(const WishlistItem& item) {
    return item.overview.isEmpty() ? item.title : item.overview;
}

void WishlistItemModel::apply(const QList<WishlistItem>& items) {
    // Compared around applyRows because a change that only moves or edits rows, or swaps one item
    // for another, leaves the count as it was.
    const int before = rowCount();
    applyRows(items);
    if (rowCount() != before) Q_EMIT countChanged();
}

std::optional<WishlistItem> WishlistItemModel::item(const QString& id) const {
    for (const WishlistItem& w : m_rows)
        if (w.id == id) return w;
    return std::nullopt;
}

QVariant WishlistItemModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this || index.row() >= rowCount()) return {};
    const WishlistItem& item = rowAt(index.row());
    // A lambda, so the placeholder entry is built only for the roles that read it; the id, kind
    // and tooltip come straight from the item.
    const auto placeholder = [&] { return MediaEntry::placeholder(item); };
    switch (role) {
    case ItemIDRole:
        return item.id;
    case EntryIDRole:
        return placeholder().id;
    case Qt::DisplayRole:
    case TitleRole:
        return placeholder().displayTitle();
    case YearRole:
        return placeholder().year.value_or(QString());
    case IsShowRole:
        return item.kind == MediaKind::Show;
    case PosterURLRole:
        return placeholder().poster.value_or(QString());
    case ToolTipRole:
        return toolTip(item);
    default:
        return {};
    }
}

QHash<int, QByteArray> WishlistItemModel::roleNames() const {
    return {{ItemIDRole, "itemID"}, {EntryIDRole, "entryID"},     {TitleRole, "title"},    {YearRole, "year"},
            {IsShowRole, "isShow"}, {PosterURLRole, "posterURL"}, {ToolTipRole, "toolTip"}};
}

QList<int> WishlistItemModel::changedRoles(const WishlistItem& before, const WishlistItem& after) const {
    QList<int> roles;
    if (before.title != after.title) roles.append(TitleRole);
    if (before.year != after.year) roles.append(YearRole);
    if (before.kind != after.kind) roles.append(IsShowRole);
    if (before.poster != after.poster) roles.append(PosterURLRole);
    // The shown tooltips are compared, not the overviews: an item without an overview whose title
    // changes reports both TitleRole and ToolTipRole.
    if (toolTip(before) != toolTip(after)) roles.append(ToolTipRole);
    return roles;
}

// ---- WishlistPage

WishlistPage::WishlistPage(QObject* parent) : WishlistPage(LibraryStore::instance(), parent) {}

WishlistPage::WishlistPage(LibraryStore* store, QObject* parent)
    : QObject(parent), m_store(store), m_wishlist(new WishlistItemModel(this)),
      m_plex(new WishlistItemModel(this)) {
    // No refresh runs yet, so the token starts out cancelled, with or without a store, just as
    // leave() would have left it.
    m_refresh.cancel();
    if (!m_store) return;
    m_wishlist->apply(m_store->wishlist());
    m_plex->apply(m_store->plexWatchlist());
    connect(m_store, &LibraryStore::wishlistChanged, this,
            [this] { m_wishlist->apply(m_store->wishlist()); });
    connect(m_store, &LibraryStore::plexWatchlistChanged, this,
            [this] { m_plex->apply(m_store->plexWatchlist()); });
    connect(m_store, &LibraryStore::librarySourceChanged, this, &WishlistPage::showsPlexSectionChanged);
}

WishlistPage::~WishlistPage() {
    m_refresh.cancel();
}

bool WishlistPage::showsPlexSection() const {
    return m_store && m_store->librarySource() == LibrarySource::Plex;
}

void WishlistPage::setOnScreen(bool on) {
    m_presence.setOnScreen(on, [this] { Q_EMIT onScreenChanged(); });
}

void WishlistPage::appear() {
    if (m_appeared) return;
    m_appeared = true;
    // The old token is cancelled before it is replaced, since afterwards the page has no handle on
    // a refresh still using it.
    m_refresh.cancel();
    m_refresh = CancelToken();
    startDetached(refresh(QPointer<WishlistPage>(this), m_store, m_refresh), lcWishlistPage());
}

void WishlistPage::leave() {
    if (!m_appeared) return;
    m_appeared = false;
    m_refresh.cancel();
    // A cancelled refresh skips its own setRefreshing(false), so the flag has to be cleared here.
    setRefreshing(false);
}

QCoro::Task<> WishlistPage::refresh(QPointer<WishlistPage> self, QPointer<LibraryStore> store,
                                    CancelToken cancel) {
    if (!self || !store || cancel.isCancelled()) co_return;
    self->setRefreshing(true);
    co_await store->refreshPlexWatchlist(cancel);
    // The page may be gone after the wait. If it left and came back meanwhile, this call's token
    // is cancelled, and the flag now belongs to the newer refresh.
    if (self && !cancel.isCancelled()) self->setRefreshing(false);
}

void WishlistPage::setRefreshing(bool on) {
    if (on == m_refreshing) return;
    m_refreshing = on;
    Q_EMIT refreshingChanged();
}

void WishlistPage::remove(const QString& itemID) {
    if (m_store) m_store->removeFromWishlist(itemID);
}

void WishlistPage::copyToWishlist(const QString& itemID) {
    if (!m_store) return;
    for (const WishlistItem& item : m_store->plexWatchlist()) {
        if (item.id != itemID) continue;
        // Returning right after the add means the loop never goes on over the store's list once
        // the store has been changed. An unknown id adds nothing.
        m_store->addToWishlist(item);
        return;
    }
}
