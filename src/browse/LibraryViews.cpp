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

QString urlText(const std::optional<QUrl>& url) {
    return url ? url->toString(QUrl::FullyEncoded) : QString();
}

LibraryFilter filterFrom(const QVariant& value) {
    return value.canConvert<LibraryFilter>() ? value.value<LibraryFilter>() : LibraryFilter();
}

GridSteps::Direction directionFrom(int direction) {
    switch (direction) {
    case 0: return GridSteps::Direction::Left;
    case 1: return GridSteps::Direction::Right;
    case 2: return GridSteps::Direction::Up;
    default: return GridSteps::Direction::Down;
    }
}

} // namespace

LibraryViews::LibraryViews(LibraryStore* store, QObject* parent)
    : QObject(parent), m_store(store), m_revealer(static_cast<bool (*)(const QUrl&)>(&ShowInFolder::show)) {
    if (!store) return;
    for (auto signal : {&LibraryStore::entriesChanged, &LibraryStore::watchChanged, &LibraryStore::documentChanged,
                        &LibraryStore::tagStoreChanged, &LibraryStore::customArtworkChanged,
                        &LibraryStore::arrivalsChanged, &LibraryStore::arrivalInFlightChanged,
                        &LibraryStore::phaseChanged, &LibraryStore::wishlistChanged,
                        &LibraryStore::plexWatchlistChanged, &LibraryStore::librarySourceChanged,
                        &LibraryStore::offlineAvailableIDsChanged, &LibraryStore::sortOrderChanged,
                        &LibraryStore::browseFilterChanged, &LibraryStore::showingWishlistChanged,
                        &LibraryStore::localCopyCountChanged, &LibraryStore::filterChanged}) {
        connect(store, signal, this, &LibraryViews::bump);
    }
    connect(store, &LibraryStore::entriesChanged, this, [this] { m_indexValid = false; });
    if (Connectivity* connectivity = Connectivity::Instance::current()) {
        connect(connectivity, &Connectivity::isOfflineChanged, this, &LibraryViews::bump);
    }
    // Read once the change is complete: the store's answers follow its own signals, in handlers
    // that may run after this one.
    for (auto signal :
         {&LibraryStore::entriesChanged, &LibraryStore::watchChanged, &LibraryStore::selectedEntryIDChanged,
          &LibraryStore::showsBackdropsChanged, &LibraryStore::customBackdropsChanged}) {
        connect(store, signal, this, [this] {
            if (m_ambientQueued) return;
            m_ambientQueued = true;
            QMetaObject::invokeMethod(this, &LibraryViews::updateAmbientArtwork, Qt::QueuedConnection);
        });
    }
    updateAmbientArtwork();
}

void LibraryViews::updateAmbientArtwork() {
    m_ambientQueued = false;
    QUrl artwork;
    if (m_store && m_store->showsBackdrops()) {
        std::optional<MediaEntry> entry =
            m_store->selectedEntryID() ? find(*m_store->selectedEntryID()) : std::nullopt;
        if (!entry) {
            const QList<MediaEntry> watching = m_store->currentlyWatching();
            if (!watching.isEmpty()) entry = watching.first();
        }
        if (entry) artwork = m_store->backdropURL(*entry).value_or(QUrl());
    }
    if (artwork == m_ambientArtwork) return;
    m_ambientArtwork = artwork;
    Q_EMIT ambientArtworkChanged();
}

LibraryViews* LibraryViews::create(QQmlEngine* engine, QJSEngine*) {
    // One per engine, over the application's store.
    if (engine && !engine->imageProvider(QLatin1String(ShadowImages::providerID)))
        engine->addImageProvider(QLatin1String(ShadowImages::providerID), new ShadowImages);
    return new LibraryViews(LibraryStore::instance(), engine);
}

void LibraryViews::bump() {
    ++m_revision;
    Q_EMIT revisionChanged();
}

bool LibraryViews::offline() const {
    if (!m_store || m_store->librarySource() != LibrarySource::Plex) return false;
    const Connectivity* connectivity = Connectivity::Instance::current();
    return connectivity && connectivity->isOffline();
}

QString LibraryViews::entryMimeType() const { return QString::fromLatin1(EntryDrag::mimeType); }

std::optional<MediaEntry> LibraryViews::find(const QString& entryID) const {
    if (!m_store || entryID.isEmpty()) return std::nullopt;
    const QList<MediaEntry>& entries = m_store->entries();
    if (!m_indexValid) {
        m_index.clear();
        m_index.reserve(entries.size());
        for (qsizetype i = entries.size() - 1; i >= 0; --i) m_index.insert(entries[i].id, i);
        m_indexValid = true;
    }
    const auto it = m_index.constFind(entryID);
    if (it == m_index.cend() || *it >= entries.size() || entries[*it].id != entryID) return std::nullopt;
    return entries[*it];
}

// ---- cards

bool LibraryViews::canOpenExternally(const QString& entryID) const {
    const std::optional<MediaEntry> e = find(entryID);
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
    if (const std::optional<MediaEntry> e = find(entryID)) startDetached(m_store->chooseArtwork(*e), lcViews());
}

void LibraryViews::resetPoster(const QString& entryID) {
    const std::optional<MediaEntry> e = find(entryID);
    if (!e) return;
    m_store->clearArtwork(*e);
}

void LibraryViews::changeMatch(const QString& entryID) {
    if (m_store && find(entryID)) m_store->setMatchPickerEntryID(entryID);
}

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
    for (const LibraryTag& tag : m_store->allTags()) {
        if (tag.name != folderName) continue;
        m_store->toggleTag(tag, *e);
        return;
    }
}

void LibraryViews::newFolder(const QString& entryID) {
    if (m_store) m_store->requestNewFolder(entryID);
}

bool LibraryViews::dropOnto(const QString& targetID, const QString& ownTypeText, const QString& plainText) {
    if (!m_store) return false;
    const std::optional<QString> dropped = EntryDrag::droppedEntryID(
        ownTypeText, plainText, [this](const QString& id) { return find(id).has_value(); });
    if (!dropped || *dropped == targetID) return false;
    QPointer<LibraryStore> store = m_store;
    const QString first = *dropped;
    QTimer::singleShot(0, store, [store, first, targetID] {
        if (store) store->makeFolder(first, targetID);
    });
    return true;
}

// ---- Home page

QVariantMap LibraryViews::hero() const {
    if (!m_store) return {{QStringLiteral("found"), false}};
    const QList<MediaEntry> watching = m_store->currentlyWatching();
    if (watching.isEmpty()) return {{QStringLiteral("found"), false}};
    const MediaEntry& e = watching.first();
    const WatchState& watch = m_store->watch();
    const std::optional<PlaybackMark> mark =
        watch.resume.contains(e.id) ? std::optional(watch.resume.value(e.id)) : std::nullopt;
    QVariantMap out{
        {QStringLiteral("found"), true},
        {QStringLiteral("entryID"), e.id},
        {QStringLiteral("title"), e.displayTitle()},
        {QStringLiteral("posterURL"), urlText(m_store->posterURL(e))},
        {QStringLiteral("progress"), watch.progress(e)},
        {QStringLiteral("resumeLabel"), ViewText::resumeLabel(e, mark)},
        {QStringLiteral("resumes"), ViewText::resumes(mark)},
        {QStringLiteral("leftOffAt"), mark ? mark->positionText() : QString()},
        {QStringLiteral("hasEpisode"), false},
    };
    if (const std::optional<EpisodeInfo> target = watch.resumeTarget(e)) {
        out.insert(QStringLiteral("hasEpisode"), true);
        out.insert(QStringLiteral("season"), target->season);
        out.insert(QStringLiteral("episode"), target->number);
        out.insert(QStringLiteral("episodeTitle"), target->title);
    }
    return out;
}

QVariantList LibraryViews::railLengths() const {
    QVariantList out;
    if (!m_store) return out;
    for (const LibraryStore::HomeRail& rail : m_store->homeRails()) out.append(int(rail.entries.size()));
    return out;
}

QString LibraryViews::railEntryID(int rail, int item) const {
    if (!m_store) return {};
    const QList<LibraryStore::HomeRail> rails = m_store->homeRails();
    if (rail < 0 || rail >= rails.size()) return {};
    const QList<MediaEntry>& entries = rails[rail].entries;
    return item >= 0 && item < entries.size() ? entries[item].id : QString();
}

void LibraryViews::prefetchRail(int rail, int item) const {
    if (!m_store) return;
    const QList<LibraryStore::HomeRail> rails = m_store->homeRails();
    if (rail < 0 || rail >= rails.size()) return;
    m_store->prefetchAhead(rails[rail].entries, item, 12);
}

QVariant LibraryViews::moveOnRails(const QVariant& cursor, int direction) const {
    std::vector<int> lengths;
    for (const QVariant& n : railLengths()) lengths.push_back(n.toInt());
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

int LibraryViews::moveInGrid(int cursor, int direction, int count, int columns) const {
    const auto to = GridSteps::move(cursor < 0 ? std::nullopt : std::optional(cursor), directionFrom(direction),
                                    count, columns);
    return to.value_or(-1);
}

int LibraryViews::gridColumns(double width) const { return GridSteps::columns(width); }
double LibraryViews::gridColumnWidth(double width) const { return GridSteps::columnWidth(width); }
double LibraryViews::gridCardWidth() { return GridSteps::cardWidth; }
double LibraryViews::gridSpacing() { return GridSteps::columnSpacing; }

bool LibraryViews::revealHintIfFirstTime() {
    UserDefaults& defaults = UserDefaults::standard();
    if (defaults.get(DefaultsKeys::seenArrowHint)) return false;
    defaults.set(DefaultsKeys::seenArrowHint, true);
    return true;
}

int LibraryViews::pendingArrivalCount() const { return m_store ? int(m_store->pendingArrivals().size()) : 0; }

// ---- banners and footer

QString LibraryViews::scanHeadline() const {
    return m_store ? ViewText::scanHeadline(m_store->phase()) : ViewText::scanHeadline(LibraryPhase::idle());
}

QString LibraryViews::maskToken(const QString& message) { return ViewText::maskPlexToken(message); }

QVariantMap LibraryViews::footer() const {
    if (!m_store) return {};
    qint64 files = 0;
    for (const MediaEntry& e : m_store->entries()) files += e.files.size();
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
    if (m_store) QMetaObject::invokeMethod(m_store, &LibraryStore::reload, Qt::QueuedConnection);
}

void LibraryViews::reconnect() {
    QPointer<LibraryStore> store = m_store;
    QTimer::singleShot(0, this, [store] {
        if (store) startDetached(store->reconnectPlexIfNeeded(), lcViews());
    });
}

// ---- sidebar and sort menu

namespace {

QVariantMap filterRow(const LibraryStore& store, const LibraryFilter& filter) {
    const std::optional<LibraryFilter>& current = store.browseFilter();
    return {{QStringLiteral("kind"), QStringLiteral("filter")},
            {QStringLiteral("filter"), QVariant::fromValue(filter)},
            {QStringLiteral("label"), filter.label()},
            {QStringLiteral("symbol"), filter.symbol()},
            {QStringLiteral("count"), store.count(filter)},
            {QStringLiteral("selected"), current.has_value() && *current == filter}};
}

QVariantMap section(const QString& title, const QVariantList& rows) {
    return {{QStringLiteral("title"), title}, {QStringLiteral("rows"), rows}};
}

} // namespace

QVariantList LibraryViews::sidebarSections() const {
    QVariantList out;
    if (!m_store) return out;
    using K = LibraryFilter::Kind;
    const LibraryStore& s = *m_store;
    out.append(section(QStringLiteral("Library"), {filterRow(s, LibraryFilter(K::All)),
                                                   filterRow(s, LibraryFilter(K::Movies)),
                                                   filterRow(s, LibraryFilter(K::Shows))}));
    const QStringList libraries = s.plexLibraries();
    if (!libraries.isEmpty()) {
        QVariantList rows;
        for (const QString& name : libraries) rows.append(filterRow(s, LibraryFilter::plexLibrary(name)));
        out.append(section(QStringLiteral("Plex Libraries"), rows));
    }
    QVariantList yours;
    if (offline()) yours.append(filterRow(s, LibraryFilter(K::AvailableOffline)));
    yours.append(filterRow(s, LibraryFilter(K::InProgress)));
    yours.append(filterRow(s, LibraryFilter(K::Watchlist)));
    yours.append(filterRow(s, LibraryFilter(K::Unwatched)));
    yours.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("wishlist")},
                             {QStringLiteral("label"), QStringLiteral("Wishlist")},
                             {QStringLiteral("symbol"), QStringLiteral("sparkles")},
                             {QStringLiteral("count"), int(s.wishlist().size() + s.plexWatchlist().size())},
                             {QStringLiteral("selected"), s.showingWishlist()}});
    out.append(section(QStringLiteral("Yours"), yours));
    QVariantList folders;
    for (const LibraryTag& tag : s.allTags()) {
        QVariantMap row = filterRow(s, LibraryFilter::tag(tag.name));
        row.insert(QStringLiteral("color"), tagColor(tag.colorID));
        folders.append(row);
    }
    out.append(section(QStringLiteral("Folders"), folders));
    const QStringList genres = s.genres();
    if (!genres.isEmpty()) {
        QVariantList rows;
        for (const QString& name : genres) rows.append(filterRow(s, LibraryFilter::genre(name)));
        out.append(section(QStringLiteral("Genres"), rows));
    }
    return out;
}

QVariant LibraryViews::filterOf(int kind, const QString& name) const {
    if (kind < 0 || kind > int(LibraryFilter::Kind::PlexLibrary)) return QVariant::fromValue(LibraryFilter());
    return QVariant::fromValue(LibraryFilter(LibraryFilter::Kind(kind), name));
}

void LibraryViews::chooseFilter(const QVariant& filter) {
    if (!m_store) return;
    m_store->setSelectedEntryID(std::nullopt);
    m_store->setSearchText(QString());
    m_store->setShowingWishlist(false);
    m_store->setBrowseFilter(filterFrom(filter));
}

void LibraryViews::chooseWishlist() {
    if (!m_store) return;
    m_store->setBrowseFilter(std::nullopt);
    m_store->setSelectedEntryID(std::nullopt);
    m_store->setSearchText(QString());
    m_store->setShowingWishlist(true);
}

QVariantList LibraryViews::sortOrders() const {
    static const QHash<SortOrder, QString> symbols{{SortOrder::Title, QStringLiteral("textformat.abc")},
                                                   {SortOrder::RecentlyAdded, QStringLiteral("clock")},
                                                   {SortOrder::Rating, QStringLiteral("star")},
                                                   {SortOrder::Year, QStringLiteral("calendar")},
                                                   {SortOrder::Size, QStringLiteral("externaldrive")}};
    QVariantList out;
    const SortOrder current = m_store ? m_store->sortOrder() : SortOrder::Title;
    for (const SortOrder order : allSortOrders) {
        out.append(QVariantMap{{QStringLiteral("order"), int(order)},
                               {QStringLiteral("label"), sortOrderLabel(order)},
                               {QStringLiteral("symbol"), order == current ? QStringLiteral("checkmark") : symbols.value(order)},
                               {QStringLiteral("current"), order == current}});
    }
    return out;
}

QString LibraryViews::sortLabel() const { return sortOrderLabel(m_store ? m_store->sortOrder() : SortOrder::Title); }

void LibraryViews::chooseSortOrder(int order) {
    if (!m_store || order < 0 || order >= int(allSortOrders.size())) return;
    m_store->setSortOrder(SortOrder(order));
}

// ---- episode card

QString LibraryViews::twoDigits(qint64 number) { return ViewText::twoDigits(number); }
QString LibraryViews::byteCount(qint64 bytes) { return ViewText::byteCount(bytes); }
QString LibraryViews::abbreviatedDate(const QDateTime& date) { return ViewText::abbreviatedDate(date, false); }

QString LibraryViews::shadowSource(int radius, int blur) {
    return QStringLiteral("image://%1/%2/%3").arg(QLatin1String(ShadowImages::providerID)).arg(radius).arg(blur);
}

int LibraryViews::shadowPadding(int blur) { return ShadowImages::padding(blur); }
