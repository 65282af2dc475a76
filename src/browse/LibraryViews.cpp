/*
 * Serves the library's views in QML: the resume hero, the sidebar's sections, the sort menu,
 * cursor movement and actions on titles named by ID. The storeFacts table maps store signals to
 * the facts they may alter; refresh() recomputes those and announces a property only when its
 * value moved. Actions run the other way: find() turns an ID into the current entry, the store is
 * asked to act, and its signals bring the result back to the models. The ambient artwork has a
 * queued update of its own. Without a store the models and properties still exist, with empty or
 * default values.
 */
#include "browse/LibraryViews.h"

#include "browse/EntryDrag.h"
#include "browse/GridSteps.h"
#include "browse/ShadowImages.h"
#include "browse/ViewText.h"
#include "platform/DetachedTask.h"
#include "platform/ShowInFolder.h"
#include "platform/core/Logging.h"
#include "platform/core/UserDefaults.h"
#include "plex/Connectivity.h"
#include "store/LibraryStore.h"

#include <QColor>
#include <QJSEngine>
#include <QQmlEngine>
#include <QTimer>

VANTILE_LOCAL_LOG(lcViews, "views")

namespace {

QColor tagColor(const QString& colorID) {
    const TagColor c = TagPalette::color(colorID);
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue));
}

// A value that doesn't hold a filter, such as undefined from QML, becomes the default
// LibraryFilter instead of an error.
LibraryFilter filterFrom(const QVariant& value) {
    return value.canConvert<LibraryFilter>() ? value.value<LibraryFilter>() : LibraryFilter();
}

// The numbers follow the declaration order of GridSteps::Direction. Anything other than 0, 1 or 2
// counts as Down, so callers have to pass a valid direction.
GridSteps::Direction directionFrom(int direction) {
    switch (direction) {
    case 0:
        return GridSteps::Direction::Left;
    case 1:
        return GridSteps::Direction::Right;
    case 2:
        return GridSteps::Direction::Up;
    default:
        return GridSteps::Direction::Down;
    }
}

// The view facts each store change may change; the one place that says which.
const struct {
    // The signals carry no arguments, so a handler learns just that something changed and
    // refresh() reads the new value from the store.
    void (LibraryStore::*signal)();
    // Refreshed in this order. A fact left out of a signal's list keeps its old value on screen
    // until another listed signal comes, so a fact that starts reading new store state needs
    // adding here.
    QList<LibraryViews::Fact> facts;
} storeFacts[] = {
    {&LibraryStore::entriesChanged,
     {LibraryViews::Fact::Hero, LibraryViews::Fact::Sidebar, LibraryViews::Fact::PendingArrivals,
      LibraryViews::Fact::Footer}},
    {&LibraryStore::documentChanged,
     {LibraryViews::Fact::Hero, LibraryViews::Fact::Sidebar, LibraryViews::Fact::PendingArrivals,
      LibraryViews::Fact::Footer}},
    {&LibraryStore::watchChanged, {LibraryViews::Fact::Hero, LibraryViews::Fact::Sidebar}},
    {&LibraryStore::tagStoreChanged, {LibraryViews::Fact::Sidebar}},
    {&LibraryStore::offlineAvailableIDsChanged, {LibraryViews::Fact::Sidebar}},
    {&LibraryStore::wishlistChanged, {LibraryViews::Fact::Sidebar}},
    {&LibraryStore::plexWatchlistChanged, {LibraryViews::Fact::Sidebar}},
    {&LibraryStore::browseFilterChanged, {LibraryViews::Fact::Sidebar}},
    {&LibraryStore::showingWishlistChanged, {LibraryViews::Fact::Sidebar}},
    {&LibraryStore::arrivalsChanged, {LibraryViews::Fact::PendingArrivals}},
    {&LibraryStore::phaseChanged, {LibraryViews::Fact::ScanHeadline, LibraryViews::Fact::Footer}},
    {&LibraryStore::librarySourceChanged,
     {LibraryViews::Fact::Offline, LibraryViews::Fact::Sidebar, LibraryViews::Fact::Footer}},
    {&LibraryStore::sortOrderChanged, {LibraryViews::Fact::SortOrders, LibraryViews::Fact::SortLabel}},
};

// Those a change of the connection to the server changes.
const QList<LibraryViews::Fact> connectivityFacts{LibraryViews::Fact::Offline, LibraryViews::Fact::Sidebar};

// An order without an entry gets an empty symbol from value(), so a new sort order needs a line
// here too.
const QHash<SortOrder, QString> sortSymbols{{SortOrder::Title, QStringLiteral("textformat.abc")},
                                            {SortOrder::RecentlyAdded, QStringLiteral("clock")},
                                            {SortOrder::Rating, QStringLiteral("star")},
                                            {SortOrder::Year, QStringLiteral("calendar")},
                                            {SortOrder::Size, QStringLiteral("externaldrive")}};

} // namespace

// ---- the resume hero

ResumeHeroModel::ResumeHeroModel(LibraryStore* store, QObject* parent)
    : EntryListModel(store, parent), m_heroStore(store) {
    // Fills the row at construction, which is why the first refresh() in LibraryViews can leave
    // out Fact::Hero.
    refresh();
}

QVariant ResumeHeroModel::data(const QModelIndex& index, int role) const {
    // The hero's own roles run without gaps from ResumeLabelRole up to HeroEnd, and a role's
    // distance from the first is its index in m_values. Everything outside that range belongs to
    // the base model.
    if (role < ResumeLabelRole || role >= HeroEnd) return EntryListModel::data(index, role);
    if (!index.isValid() || index.model() != this || index.row() >= rowCount()) return {};
    return m_values.value(role - ResumeLabelRole);
}

QHash<int, QByteArray> ResumeHeroModel::roleNames() const {
    QHash<int, QByteArray> names = EntryListModel::roleNames();
    names.insert({{ResumeLabelRole, "resumeLabel"},
                  {ResumesRole, "resumes"},
                  {LeftOffAtRole, "leftOffAt"},
                  {HasEpisodeRole, "hasEpisode"},
                  {SeasonRole, "season"},
                  {EpisodeRole, "episode"},
                  {EpisodeTitleRole, "episodeTitle"}});
    return names;
}

QList<int> ResumeHeroModel::changedRoles(const MediaEntry& before, const MediaEntry& after) const {
    // For the same title the base model compares the two entries. When the hero passes to another
    // title, the roles from EntryID up to but not including FolderName are reported without
    // comparing, since the whole card is different.
    if (before.id == after.id) return EntryListModel::changedRoles(before, after);
    QList<int> roles;
    for (int role = CardRoles::EntryID; role < CardRoles::FolderName; ++role)
        roles.append(role);
    return roles;
}

// Shows the first of the titles being watched, or no row when there is none. The hero values are
// kept beside the row because they depend on the watch state as well as the entry, and so can move
// while the entry stays equal; that case needs the separate dataChanged at the end.
void ResumeHeroModel::refresh() {
    const QList<MediaEntry> watching = m_heroStore ? m_heroStore->currentlyWatching() : QList<MediaEntry>();
    QList<MediaEntry> rows;
    QVariantList values;
    if (!watching.isEmpty()) {
        const MediaEntry& e = watching.first();
        rows.append(e);
        // The store can't be null here: without one the list above is empty.
        const WatchState& watch = m_heroStore->watch();
        const std::optional<PlaybackMark> mark =
            watch.resume.contains(e.id) ? std::optional(watch.resume.value(e.id)) : std::nullopt;
        const std::optional<EpisodeInfo> target = watch.resumeTarget(e);
        // The order has to match the hero roles, because data() finds a value by its position.
        // Without a saved mark the position is empty; without a target episode the season and
        // number are 0 and the title is empty.
        values = {ViewText::resumeLabel(e, mark),
                  ViewText::resumes(mark),
                  mark ? mark->positionText() : QString(),
                  target.has_value(),
                  target ? target->season : 0,
                  target ? target->number : 0,
                  target ? target->title : QString()};
    }
    // The row that stays is told of the hero roles that moved; a new row reads them as it comes.
    const bool stays = rowCount() == 1 && !rows.isEmpty();
    // Stored before apply(), so that a view reading data() in answer to the model's signals gets
    // the values of the new row and not those of the old one.
    const QVariantList before = std::exchange(m_values, values);
    apply(rows);
    if (!stays || before == m_values) return;
    QList<int> roles;
    // Names just the positions that differ. If only the saved position moved, for example,
    // leftOffAt is reported while season and episode stay quiet.
    for (int role = ResumeLabelRole; role < HeroEnd; ++role)
        if (before.value(role - ResumeLabelRole) != m_values.value(role - ResumeLabelRole))
            roles.append(role);
    Q_EMIT dataChanged(index(0), index(0), roles);
}

// ---- the sidebar's sections and the sort orders

QVariant SidebarSectionModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this || index.row() >= rowCount()) return {};
    const Section& section = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return section.title;
    case RowsRole:
        return section.rows;
    default:
        return {};
    }
}

QHash<int, QByteArray> SidebarSectionModel::roleNames() const {
    return {{TitleRole, "title"}, {RowsRole, "rows"}};
}

QList<int> SidebarSectionModel::changedRoles(const Section& before, const Section& after) const {
    // A section's rows are compared as a whole, so one changed count reports the entire rows value
    // of that section. A changed title is not reported here.
    return before.rows == after.rows ? QList<int>() : QList<int>{RowsRole};
}

SortOrderModel::SortOrderModel(QObject* parent) : DiffedListModel<SortOrder>(parent) {
    // The list of orders is set once; afterwards setCurrent() moves the mark between rows without
    // adding or removing any.
    applyRows(QList<SortOrder>(allSortOrders.begin(), allSortOrders.end()));
}

QVariant SortOrderModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this || index.row() >= rowCount()) return {};
    const SortOrder order = rowAt(index.row());
    switch (role) {
    case OrderRole:
        return int(order);
    case Qt::DisplayRole:
    case LabelRole:
        return sortOrderLabel(order);
    case SymbolRole:
        // The current order shows a checkmark in place of its own symbol, so this role depends on
        // m_current as well as on the row.
        return order == m_current ? QStringLiteral("checkmark") : sortSymbols.value(order);
    case CurrentRole:
        return order == m_current;
    default:
        return {};
    }
}

QHash<int, QByteArray> SortOrderModel::roleNames() const {
    return {
        {OrderRole, "order"}, {LabelRole, "label"}, {SymbolRole, "orderSymbol"}, {CurrentRole, "current"}};
}

void SortOrderModel::setCurrent(SortOrder current) {
    if (current == m_current) return;
    const SortOrder before = std::exchange(m_current, current);
    // Two rows change: the one that loses the mark and the one that gains it. Going from Title to
    // Year, Title's symbol returns from the checkmark to textformat.abc and Year's calendar
    // becomes the checkmark.
    for (const SortOrder changed : {before, current}) {
        const qsizetype row = rows().indexOf(changed);
        if (row < 0) continue;
        Q_EMIT dataChanged(index(int(row)), index(int(row)), {SymbolRole, CurrentRole});
    }
}

// ---- the views

LibraryViews::LibraryViews(LibraryStore* store, QObject* parent)
    : QObject(parent), m_store(store), m_revealer(static_cast<bool (*)(const QUrl&)>(&ShowInFolder::show)) {
    // The store's answers follow its own signals through handlers it connects when first asked;
    // asking once here puts them ahead of ours.
    if (store) store->count(LibraryFilter(LibraryFilter::Kind::All));
    // The models are made before the check for a store, so QML can bind to them even without one.
    // As children of this object they are deleted with it.
    m_hero = new ResumeHeroModel(store, this);
    m_sidebar = new SidebarSectionModel(this);
    m_sortOrders = new SortOrderModel(this);
    // Run before anything is connected: it fills the models and records the first value of each
    // property, with which later values are compared.
    refresh({Fact::Sidebar, Fact::SortOrders, Fact::SortLabel, Fact::ScanHeadline, Fact::PendingArrivals,
             Fact::Offline, Fact::Footer});
    if (!store) return;
    for (const auto& change : storeFacts)
        connect(store, change.signal, this, [this, facts = change.facts] { refresh(facts); });
    // The index is only marked stale here and rebuilt by the next find(). The artwork update calls
    // find() from the event queue, so it runs after this mark is set.
    connect(store, &LibraryStore::entriesChanged, this, [this] { m_indexValid = false; });
    if (Connectivity* connectivity = Connectivity::Instance::current())
        connect(connectivity, &Connectivity::isOfflineChanged, this, [this] { refresh(connectivityFacts); });
    // Read once the change is complete: the store's answers follow its own signals, in handlers
    // that may run after this one.
    for (auto signal :
         {&LibraryStore::entriesChanged, &LibraryStore::watchChanged, &LibraryStore::selectedEntryIDChanged,
          &LibraryStore::showsBackdropsChanged, &LibraryStore::customBackdropsChanged}) {
        connect(store, signal, this, [this] {
            // Several of these signals in one pass of the event loop lead to a single update; the
            // flag stays set until updateAmbientArtwork() runs.
            if (m_ambientQueued) return;
            m_ambientQueued = true;
            QMetaObject::invokeMethod(this, &LibraryViews::updateAmbientArtwork, Qt::QueuedConnection);
        });
    }
    updateAmbientArtwork();
}

// Picks the title whose backdrop is shown: the selected one, else the first being watched. With
// backdrops switched off, or no such title, the artwork is an empty URL.
void LibraryViews::updateAmbientArtwork() {
    // Cleared first, so that a change arriving during this update can queue another one.
    m_ambientQueued = false;
    QUrl artwork;
    if (m_store && m_store->showsBackdrops()) {
        std::optional<MediaEntry> entry =
            m_store->selectedEntryID() ? find(*m_store->selectedEntryID()) : std::nullopt;
        // Also reached when a title is selected but its ID is no longer in the library.
        if (!entry) {
            const QList<MediaEntry> watching = m_store->currentlyWatching();
            if (!watching.isEmpty()) entry = watching.first();
        }
        // A chosen title without a backdrop gives an empty URL; the search does not move on to
        // another title.
        if (entry) artwork = m_store->backdropURL(*entry).value_or(QUrl());
    }
    if (artwork == m_ambientArtwork) return;
    m_ambientArtwork = artwork;
    Q_EMIT ambientArtworkChanged();
}

// The image provider has to be registered before QML loads an address made by shadowSource(). The
// engine takes ownership of the provider, and the check keeps an existing one from being replaced.
// The engine is also the parent of the returned object.
LibraryViews* LibraryViews::create(QQmlEngine* engine, QJSEngine*) {
    // One per engine, over the application's store.
    if (engine && !engine->imageProvider(QLatin1String(ShadowImages::providerID)))
        engine->addImageProvider(QLatin1String(ShadowImages::providerID), new ShadowImages);
    return new LibraryViews(LibraryStore::instance(), engine);
}

void LibraryViews::refresh(const QList<Fact>& facts) {
    // A property tells of a change only when its value moved.
    const auto tell = [this](Fact fact, const QVariant& value, void (LibraryViews::*changed)()) {
        // The last value told is kept per fact. The first value is recorded without a signal, an
        // equal one is dropped, and a different one is stored before the signal goes out, so a
        // handler that leads back here compares with the new value.
        auto it = m_told.find(fact);
        if (it != m_told.end() && *it == value) return;
        m_told.insert(fact, value);
        if (it != m_told.end()) Q_EMIT(this->*changed)();
    };
    for (const Fact fact : facts) {
        switch (fact) {
        case Fact::Hero:
            m_hero->refresh();
            break;
        case Fact::Sidebar:
            // The sections are rebuilt in full and handed to the model, which works out the
            // difference from the rows it holds.
            m_sidebar->apply(sections());
            break;
        case Fact::SortOrders:
            m_sortOrders->setCurrent(m_store ? m_store->sortOrder() : SortOrder::Title);
            break;
        case Fact::SortLabel:
            tell(fact, sortLabel(), &LibraryViews::sortLabelChanged);
            break;
        case Fact::ScanHeadline:
            tell(fact, scanHeadline(), &LibraryViews::scanHeadlineChanged);
            break;
        case Fact::PendingArrivals:
            tell(fact, pendingArrivalCount(), &LibraryViews::pendingArrivalCountChanged);
            break;
        case Fact::Offline:
            tell(fact, offline(), &LibraryViews::offlineChanged);
            break;
        case Fact::Footer:
            tell(fact, footer(), &LibraryViews::footerChanged);
            break;
        }
    }
}

bool LibraryViews::offline() const {
    // Only a Plex library can be offline: a local one answers false whatever the connection.
    // Without a Connectivity object the library counts as online.
    if (!m_store || m_store->librarySource() != LibrarySource::Plex) return false;
    const Connectivity* connectivity = Connectivity::Instance::current();
    return connectivity && connectivity->isOffline();
}

QString LibraryViews::entryMimeType() const {
    return QString::fromLatin1(EntryDrag::mimeType);
}

// Looks a title up by ID through a hash from ID to position, built on first use after the entries
// change. The result is a copy, so a caller can go on using it while the store changes its list.
// Empty for an empty or unknown ID, or without a store; a found entry therefore also proves that
// m_store is set, which the actions below rely on.
std::optional<MediaEntry> LibraryViews::find(const QString& entryID) const {
    if (!m_store || entryID.isEmpty()) return std::nullopt;
    const QList<MediaEntry>& entries = m_store->entries();
    if (!m_indexValid) {
        m_index.clear();
        m_index.reserve(entries.size());
        // Goes backwards because insert() overwrites: if two entries share an ID, the one nearer
        // the front is written last and wins, as in a search from the start.
        for (qsizetype i = entries.size() - 1; i >= 0; --i)
            m_index.insert(entries[i].id, i);
        m_indexValid = true;
    }
    const auto it = m_index.constFind(entryID);
    // The position is checked against the list again, in case the entries changed before the
    // handler that marks the index stale has run. A position past the end or now holding another
    // title counts as not found.
    if (it == m_index.cend() || *it >= entries.size() || entries[*it].id != entryID) return std::nullopt;
    return entries[*it];
}

// ---- cards

bool LibraryViews::canOpenExternally(const QString& entryID) const {
    const std::optional<MediaEntry> e = find(entryID);
    // Only the first file is put to the player, even when the title has several.
    return e && !e->files.isEmpty() && m_store->externalPlayer().canOpen(e->files.first());
}

void LibraryViews::open(const QString& entryID) {
    if (m_store) m_store->setSelectedEntryID(entryID);
}

void LibraryViews::toggleWatched(const QString& entryID) {
    const std::optional<MediaEntry> e = find(entryID);
    if (!e) return;
    m_store->toggleWatched(*e);
}

void LibraryViews::toggleWatchLater(const QString& entryID) {
    const std::optional<MediaEntry> e = find(entryID);
    if (!e) return;
    m_store->toggleWatchlist(*e);
}

void LibraryViews::resume(const QString& entryID) {
    const std::optional<MediaEntry> e = find(entryID);
    if (e) m_store->resume(*e);
}

void LibraryViews::openExternally(const QString& entryID) {
    const std::optional<MediaEntry> e = find(entryID);
    if (e && !e->files.isEmpty()) m_store->openExternally(*e);
}

void LibraryViews::choosePoster(const QString& entryID) {
    if (const std::optional<MediaEntry> e = find(entryID))
        startDetached(m_store->chooseArtwork(*e), lcViews());
}

void LibraryViews::resetPoster(const QString& entryID) {
    const std::optional<MediaEntry> e = find(entryID);
    if (!e) return;
    m_store->clearArtwork(*e);
}

void LibraryViews::changeMatch(const QString& entryID) {
    // The picker is opened just for a title the library still has; the store is given the ID, not
    // the entry.
    if (m_store && find(entryID)) m_store->setMatchPickerEntryID(entryID);
}

// Reveals the title's first file. False when the title is unknown, has no files, its first file
// isn't local, or no revealer is set; otherwise the revealer's own answer.
bool LibraryViews::showInFolder(const QString& entryID) {
    const std::optional<MediaEntry> e = find(entryID);
    if (!e || e->files.isEmpty()) return false;
    const QUrl url = e->files.first().url();
    // Local files only: a server address never reaches the file manager.
    if (!url.isLocalFile() || !m_revealer) return false;
    return m_revealer(url);
}

void LibraryViews::prefetchDetail(const QString& entryID) {
    if (const std::optional<MediaEntry> e = find(entryID)) m_store->prefetchDetail(*e);
}

// Lists every folder the store gives, in its order, with those the title is filed in checked. An
// unfiled title gets the whole list unchecked; an unknown title gets an empty list.
QVariantList LibraryViews::folderChoices(const QString& entryID) const {
    QVariantList out;
    const std::optional<MediaEntry> e = find(entryID);
    if (!e) return out;
    const QSet<QString> filed = m_store->tagStore().assignments.value(e->id);
    for (const LibraryTag& tag : m_store->allTags()) {
        out.append(QVariantMap{{QStringLiteral("name"), tag.name},
                               {QStringLiteral("color"), tagColor(tag.colorID)},
                               {QStringLiteral("checked"), filed.contains(tag.name)}});
    }
    return out;
}

void LibraryViews::toggleFolder(const QString& entryID, const QString& folderName) {
    const std::optional<MediaEntry> e = find(entryID);
    if (!e) return;
    // The store's toggle takes the folder itself, so the name from the menu is matched against the
    // folders as they are now. A name that is gone, after a rename for instance, does nothing.
    for (const LibraryTag& tag : m_store->allTags()) {
        if (tag.name != folderName) continue;
        m_store->toggleTag(tag, *e);
        // Leaves at once, so the loop doesn't go on over the folders after the toggle has changed
        // the store.
        return;
    }
}

void LibraryViews::newFolder(const QString& entryID) {
    if (m_store) m_store->requestNewFolder(entryID);
}

// Answers whether the drop is accepted, not whether a folder was made, since that happens later.
// Refused when no known title is recognised in the dropped texts or when a card is dropped on
// itself.
bool LibraryViews::dropOnto(const QString& targetID, const QString& ownTypeText, const QString& plainText) {
    if (!m_store) return false;
    const std::optional<QString> dropped = EntryDrag::droppedEntryID(
        ownTypeText, plainText, [this](const QString& id) { return find(id).has_value(); });
    if (!dropped || *dropped == targetID) return false;
    QPointer<LibraryStore> store = m_store;
    const QString first = *dropped;
    // Waits until the drop handler has returned, so the store's lists don't change while the drop
    // is still being handled. With the store as context, the call is dropped if the store is
    // deleted first.
    QTimer::singleShot(0, store, [store, first, targetID] {
        if (store) store->makeFolder(first, targetID);
    });
    return true;
}

// ---- Home page

QVariantList LibraryViews::railLengths() const {
    QVariantList out;
    if (!m_store) return out;
    for (const LibraryStore::HomeRail& rail : m_store->homeRails())
        out.append(int(rail.entries.size()));
    return out;
}

QString LibraryViews::railEntryID(int rail, int item) const {
    if (!m_store) return {};
    const QList<LibraryStore::HomeRail> rails = m_store->homeRails();
    // A position outside the rails, or below outside the cards, gives an empty ID, so a cursor
    // kept from before the rails shrank does no harm.
    if (rail < 0 || rail >= rails.size()) return {};
    const QList<MediaEntry>& entries = rails[rail].entries;
    return item >= 0 && item < entries.size() ? entries[item].id : QString();
}

void LibraryViews::prefetchRail(int rail, int item) const {
    if (!m_store) return;
    const QList<LibraryStore::HomeRail> rails = m_store->homeRails();
    if (rail < 0 || rail >= rails.size()) return;
    // The rail was checked above; the item is passed on as it came.
    m_store->prefetchAhead(rails[rail].entries, item, 12);
}

// The cursor crosses to QML as a map with rail and item. An empty or missing map means no cursor
// yet and leads to the first card; the result is undefined when there are no rails. With rails of
// 5 and 2 cards, Down from rail 0, item 4 gives rail 1, item 1.
QVariant LibraryViews::moveOnRails(const QVariant& cursor, int direction) const {
    std::vector<int> lengths;
    for (const QVariant& n : railLengths())
        lengths.push_back(n.toInt());
    std::optional<GridSteps::RailPosition> from;
    const QVariantMap map = cursor.toMap();
    if (!map.isEmpty()) {
        from = GridSteps::RailPosition{map.value(QStringLiteral("rail")).toInt(),
                                       map.value(QStringLiteral("item")).toInt()};
    }
    const auto to = GridSteps::moveOnRails(from, directionFrom(direction), lengths);
    if (!to) return {};
    return QVariantMap{{QStringLiteral("rail"), to->rail}, {QStringLiteral("item"), to->item}};
}

// In QML a negative number stands for no cursor, going in and coming out: -1 over 10 cells gives
// 0, and any cursor over 0 cells gives -1. Down from 7 among 10 cells in 4 columns aims at 11 and
// is held at 9.
int LibraryViews::moveInGrid(int cursor, int direction, int count, int columns) const {
    const auto to = GridSteps::move(cursor < 0 ? std::nullopt : std::optional(cursor),
                                    directionFrom(direction), count, columns);
    return to.value_or(-1);
}

// Callers should pass this count to moveInGrid() for the same width, or up and down won't land in
// the column that is drawn.
int LibraryViews::gridColumns(double width) const {
    return GridSteps::columns(width);
}
double LibraryViews::gridColumnWidth(double width) const {
    return GridSteps::columnWidth(width);
}
double LibraryViews::gridCardWidth() {
    return GridSteps::cardWidth;
}
double LibraryViews::gridSpacing() {
    return GridSteps::columnSpacing;
}

// Asking uses the hint up: the first call stores the flag and returns true, and later calls return
// false. Call it only when the hint will really be shown.
bool LibraryViews::revealHintIfFirstTime() {
    UserDefaults& defaults = UserDefaults::standard();
    if (defaults.get(DefaultsKeys::seenArrowHint)) return false;
    defaults.set(DefaultsKeys::seenArrowHint, true);
    return true;
}

int LibraryViews::pendingArrivalCount() const {
    return m_store ? int(m_store->pendingArrivals().size()) : 0;
}

// ---- banners and footer

QString LibraryViews::scanHeadline() const {
    return m_store ? ViewText::scanHeadline(m_store->phase()) : ViewText::scanHeadline(LibraryPhase::idle());
}

QString LibraryViews::maskToken(const QString& message) {
    return ViewText::maskPlexToken(message);
}

// Counts are given as ready text, which is why hasMissing is there as a boolean beside missing.
// The updated text is empty unless the last phase is Finished, the one case in which the phase's
// date is shown. The map is compared as a whole, so one changed figure announces the entire
// footer.
QVariantMap LibraryViews::footer() const {
    if (!m_store) return {};
    qint64 files = 0;
    for (const MediaEntry& e : m_store->entries())
        files += e.files.size();
    const LibraryPhase& phase = m_store->phase();
    return {
        {QStringLiteral("shows"), QString::number(m_store->shows().size())},
        {QStringLiteral("movies"), QString::number(m_store->movies().size())},
        {QStringLiteral("files"), QString::number(files)},
        {QStringLiteral("onDisk"), ViewText::byteCount(m_store->totalSize())},
        {QStringLiteral("missing"), QString::number(m_store->totalMissing())},
        {QStringLiteral("hasMissing"), m_store->totalMissing() >= 1},
        {QStringLiteral("local"), m_store->librarySource() == LibrarySource::Local},
        {QStringLiteral("updated"), phase.kind == LibraryPhase::Kind::Finished
                                        ? ViewText::abbreviatedDate(phase.date, true)
                                        : QString()},
    };
}

void LibraryViews::retryLoad() {
    // Queued, so that the reload starts after the calling QML handler has returned.
    if (m_store) QMetaObject::invokeMethod(m_store, &LibraryStore::reload, Qt::QueuedConnection);
}

void LibraryViews::reconnect() {
    QPointer<LibraryStore> store = m_store;
    // The timer is tied to this object and not to the store, so the store is held by a QPointer
    // and checked again when the timer fires.
    QTimer::singleShot(0, this, [store] {
        if (store) startDetached(store->reconnectPlexIfNeeded(), lcViews());
    });
}

// ---- sidebar and sort menu

namespace {

// Builds a sidebar row that stands for a filter. The kind value sets it apart from the wishlist
// row, which has no filter. With no browse filter set, none of these rows is selected.
QVariantMap filterRow(const LibraryStore& store, const LibraryFilter& filter) {
    const std::optional<LibraryFilter>& current = store.browseFilter();
    return {{QStringLiteral("kind"), QStringLiteral("filter")},
            {QStringLiteral("filter"), QVariant::fromValue(filter)},
            {QStringLiteral("label"), filter.label()},
            {QStringLiteral("symbol"), filter.symbol()},
            {QStringLiteral("count"), store.count(filter)},
            {QStringLiteral("selected"), current.has_value() && *current == filter}};
}

SidebarSection section(const QString& title, const QVariantList& rows) {
    return {title, rows};
}

} // namespace

// Sections come out in the order they are shown. Plex Libraries and Genres are left out when
// empty, while Library, Yours and Folders are there whenever a store is.
QList<SidebarSectionModel::Section> LibraryViews::sections() const {
    QList<SidebarSectionModel::Section> out;
    if (!m_store) return out;
    using K = LibraryFilter::Kind;
    const LibraryStore& s = *m_store;
    out.append(section(QStringLiteral("Library"),
                       {filterRow(s, LibraryFilter(K::All)), filterRow(s, LibraryFilter(K::Movies)),
                        filterRow(s, LibraryFilter(K::Shows))}));
    const QStringList libraries = s.plexLibraries();
    if (!libraries.isEmpty()) {
        QVariantList rows;
        for (const QString& name : libraries)
            rows.append(filterRow(s, LibraryFilter::plexLibrary(name)));
        out.append(section(QStringLiteral("Plex Libraries"), rows));
    }
    QVariantList yours;
    // This row comes and goes with the connection, which is why connectivityFacts includes the
    // sidebar along with the offline state.
    if (offline()) yours.append(filterRow(s, LibraryFilter(K::AvailableOffline)));
    yours.append(filterRow(s, LibraryFilter(K::InProgress)));
    yours.append(filterRow(s, LibraryFilter(K::Watchlist)));
    yours.append(filterRow(s, LibraryFilter(K::Unwatched)));
    // The wishlist is a page of its own, so its selection comes from showingWishlist() and not
    // from the browse filter. Its count adds the store's wishlist and the Plex watchlist.
    yours.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("wishlist")},
                             {QStringLiteral("label"), QStringLiteral("Wishlist")},
                             {QStringLiteral("symbol"), QStringLiteral("sparkles")},
                             {QStringLiteral("count"), int(s.wishlist().size() + s.plexWatchlist().size())},
                             {QStringLiteral("selected"), s.showingWishlist()}});
    out.append(section(QStringLiteral("Yours"), yours));
    // The folders' place: their section draws its own rows (FolderViews.rows).
    out.append(section(QStringLiteral("Folders"), {}));
    const QStringList genres = s.genres();
    if (!genres.isEmpty()) {
        QVariantList rows;
        for (const QString& name : genres)
            rows.append(filterRow(s, LibraryFilter::genre(name)));
        out.append(section(QStringLiteral("Genres"), rows));
    }
    return out;
}

QVariant LibraryViews::filterOf(int kind, const QString& name) const {
    // The range is checked before the cast, with PlexLibrary as the highest kind accepted. A kind
    // added after it would be turned into the default filter until this bound is moved.
    if (kind < 0 || kind > int(LibraryFilter::Kind::PlexLibrary)) return QVariant::fromValue(LibraryFilter());
    return QVariant::fromValue(LibraryFilter(LibraryFilter::Kind(kind), name));
}

// The open title, the search and the wishlist are cleared before the filter is set, so that its
// page is what remains. If the wishlist flag stayed on, the sidebar would mark the wishlist row
// and a filter row together.
void LibraryViews::chooseFilter(const QVariant& filter) {
    if (!m_store) return;
    m_store->setSelectedEntryID(std::nullopt);
    m_store->setSearchText(QString());
    m_store->setShowingWishlist(false);
    m_store->setBrowseFilter(filterFrom(filter));
}

void LibraryViews::chooseWishlist() {
    if (!m_store) return;
    // Cleared before the wishlist is turned on, so that no filter row is still selected when the
    // wishlist row becomes so.
    m_store->setBrowseFilter(std::nullopt);
    m_store->setSelectedEntryID(std::nullopt);
    m_store->setSearchText(QString());
    m_store->setShowingWishlist(true);
}

QString LibraryViews::sortLabel() const {
    return sortOrderLabel(m_store ? m_store->sortOrder() : SortOrder::Title);
}

void LibraryViews::chooseSortOrder(int order) {
    // The number is the one OrderRole hands out. Checking it against the size of allSortOrders
    // relies on the enum's values running from 0 without gaps.
    if (!m_store || order < 0 || order >= int(allSortOrders.size())) return;
    m_store->setSortOrder(SortOrder(order));
}

// ---- episode card

QString LibraryViews::twoDigits(qint64 number) {
    return ViewText::twoDigits(number);
}
QString LibraryViews::byteCount(qint64 bytes) {
    return ViewText::byteCount(bytes);
}
QString LibraryViews::abbreviatedDate(const QDateTime& date) {
    return ViewText::abbreviatedDate(date, false);
}

// Radius and then blur form the ID that Qt passes to the provider registered in create(): radius
// 12 and blur 20 end the address in /12/20.
QString LibraryViews::shadowSource(int radius, int blur) {
    return QStringLiteral("image://%1/%2/%3")
        .arg(QLatin1String(ShadowImages::providerID))
        .arg(radius)
        .arg(blur);
}

int LibraryViews::shadowPadding(int blur) {
    // Asked of the class that provides the shadow images, so that the room a view leaves and the
    // image follow the same rule.
    return ShadowImages::padding(blur);
}
