/*
 * Turns titles, folders and Home rails into role values that list models hand to the views.
 * entryValue() and folderValue() compute a value on each request from the item and the store, so
 * the models cache no store facts. Changes arrive two ways: apply() compares new rows with the old
 * ones, and follow() turns the store's signals into lists of roles to announce again. The rails
 * model nests one titles model per rail, and its apply() keeps rows, rail data and nested models
 * in step.
 */
#include "store/StoreListModels.h"

#include "store/LibraryStore.h"

#include <QColor>
#include <QSet>

namespace CardRoles {

namespace {

QColor tagColor(const QString& colorID) {
    const TagColor c = TagPalette::color(colorID);
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue));
}

QString urlText(const std::optional<QUrl>& url) {
    return url ? url->toString(QUrl::FullyEncoded) : QString();
}

// The title roles read from the store rather than from the title alone.
const QList<int> watchRoles{Progress, IsWatched, IsWatchLater, IsNew};

} // namespace

QHash<int, QByteArray> entryNames() {
    return {{EntryID, "entryID"},
            {Title, "title"},
            {Year, "year"},
            {Kind, "kind"},
            {Poster, "poster"},
            {Backdrop, "backdrop"},
            {Rating, "rating"},
            {IsShow, "isShow"},
            {EpisodeCount, "episodeCount"},
            {Unmatched, "unmatched"},
            {PosterURL, "posterURL"},
            {Progress, "progress"},
            {IsWatched, "isWatched"},
            {IsWatchLater, "isWatchLater"},
            {IsNew, "isNew"},
            {TagColors, "tagColors"},
            {HasFiles, "hasFiles"},
            {HasCustomPoster, "hasCustomPoster"},
            {CanReveal, "canReveal"}};
}

QHash<int, QByteArray> folderNames() {
    return {{FolderName, "folderName"},       {FolderColor, "folderColor"},   {FolderCount, "folderCount"},
            {FolderPosters, "folderPosters"}, {FolderTitles, "folderTitles"}, {FolderNewest, "folderNewest"}};
}

// The first switch answers from the title alone, the second needs the store. Each case of the
// second has its own answer for a null store, such as no progress, false or an empty list.
QVariant entryValue(const LibraryStore* store, const MediaEntry& e, int role) {
    switch (role) {
    case Qt::DisplayRole:
    case Title:
        return e.displayTitle();
    case EntryID:
        return e.id;
    case Year:
        return e.year.value_or(QString());
    case Kind:
        return rawText(e.kind);
    case Poster:
        // An absent value becomes an invalid QVariant, which differs from an empty text or a
        // rating of zero.
        return e.poster ? QVariant(*e.poster) : QVariant();
    case Backdrop:
        return e.backdrop ? QVariant(*e.backdrop) : QVariant();
    case Rating:
        return e.rating ? QVariant(*e.rating) : QVariant();
    case IsShow:
        return e.kind == MediaKind::Show;
    case EpisodeCount:
        return int(e.episodes.size());
    case Unmatched:
        return e.matchState == MatchState::Unmatched;
    case HasFiles:
        return !e.files.isEmpty();
    case CanReveal:
        // The emptiness test must come first, since first() on an empty list is undefined.
        return !e.files.isEmpty() && e.files.first().url().isLocalFile();
    default:
        break;
    }
    switch (role) {
    case PosterURL:
        return store ? urlText(store->posterURL(e))
                     : (e.poster ? QUrl(*e.poster).toString(QUrl::FullyEncoded) : QString());
    case Progress:
        return store ? store->watch().progress(e) : 0.0;
    case IsWatched:
        return store && store->watch().isWatched(e);
    case IsWatchLater:
        return store && store->watch().watchlist.contains(e.id);
    case IsNew:
        return store && store->isNew(e);
    case HasCustomPoster:
        return store && store->customArtwork().contains(e.id);
    case TagColors: {
        QVariantList colors;
        if (store)
            for (const LibraryTag& tag : store->tags(e))
                colors.append(tagColor(tag.colorID));
        return colors;
    }
    default:
        return {};
    }
}

QVariant folderValue(const LibraryStore* store, const LibraryTag& folder, int role) {
    switch (role) {
    case FolderName:
        return folder.name;
    case FolderColor:
        return tagColor(folder.colorID);
    case FolderCount:
        // The titles of the library filed in it: filings of titles that left do not count.
        return store ? store->count(LibraryFilter::tag(folder.name)) : 0;
    case FolderPosters: {
        QStringList posters;
        if (store)
            for (const MediaEntry& e : store->folderPreview(folder, 3))
                posters.append(urlText(store->posterURL(e)));
        return posters;
    }
    case FolderTitles: {
        QStringList titles;
        if (store)
            for (const MediaEntry& e : store->folderPreview(folder, 3))
                titles.append(e.displayTitle());
        return titles.join(QStringLiteral(", "));
    }
    case FolderNewest: {
        // The preview comes newest first.
        const QList<MediaEntry> newest = store ? store->folderPreview(folder, 1) : QList<MediaEntry>();
        // An empty folder, or no store, gives an invalid date instead of reading a first title
        // that is not there.
        return newest.isEmpty() ? QDateTime() : newest.first().addedAt;
    }
    default:
        return {};
    }
}

// Both versions are read against the store as it is now, so a difference comes from the title
// itself. The result may be empty although the titles differ, when the differing field shows in no
// role. A changed display title gives Qt::DisplayRole followed by Title.
QList<int> changedBetween(const LibraryStore* store, const MediaEntry& before, const MediaEntry& after) {
    QList<int> roles;
    if (before == after) return roles;
    // This walks the enum by number, so title roles must stay contiguous from EntryID and folder
    // roles must start at FolderName. A title role added after FolderName would never be compared
    // here, nor served by EntryListModel::data().
    for (int role = EntryID; role < FolderName; ++role) {
        if (entryValue(store, before, role) != entryValue(store, after, role)) roles.append(role);
    }
    if (roles.contains(Title)) roles.prepend(Qt::DisplayRole);
    return roles;
}

// With no store nothing is connected and `touched` is never called. The context is the receiver of
// each connection, so Qt drops them when either it or the store is destroyed.
void follow(LibraryStore* store, QObject* context, const std::function<void(const QList<int>&)>& touched) {
    if (!store) return;
    const struct {
        void (LibraryStore::*signal)();
        QList<int> roles;
    } changes[] = {
        {&LibraryStore::watchChanged, watchRoles},
        // A title that landed a moment ago is new.
        {&LibraryStore::arrivalsChanged, {IsNew}},
        {&LibraryStore::tagStoreChanged,
         {TagColors, FolderName, FolderColor, FolderCount, FolderPosters, FolderTitles, FolderNewest}},
        {&LibraryStore::customArtworkChanged, {PosterURL, HasCustomPoster, FolderPosters}},
        // The server's address and token are part of the addresses of its custom posters.
        {&LibraryStore::configurationRevisionChanged, {PosterURL, FolderPosters}},
        {&LibraryStore::entriesChanged, {FolderCount, FolderPosters, FolderTitles, FolderNewest}},
    };
    for (const auto& change : changes) {
        // The table is local to this call, so each connection keeps its own copy of the roles and
        // of the callback.
        QObject::connect(store, change.signal, context, [touched, roles = change.roles] { touched(roles); });
    }
}

} // namespace CardRoles

EntryListModel::EntryListModel(LibraryStore* store, QObject* parent)
    : DiffedListModel<MediaEntry>(parent), m_store(store) {
    // Folder roles are dropped, as these rows are titles. Of the seven roles a tag change names
    // only TagColors is left, and entriesChanged names folder roles alone, so it emits nothing
    // here. New titles come in through apply() instead.
    CardRoles::follow(store, this, [this](const QList<int>& roles) {
        QList<int> ours;
        for (const int role : roles)
            if (role < CardRoles::FolderName) ours.append(role);
        // An empty role list in dataChanged would mean that every role changed, and an empty model
        // has no first or last row to name.
        if (ours.isEmpty() || rowCount() == 0) return;
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), ours);
    });
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this || index.row() >= rowCount()) return {};
    // Folder roles and foreign ones are refused before the row is read. Qt::DisplayRole lies below
    // the card roles and needs its own exception.
    if (role != Qt::DisplayRole && (role < CardRoles::EntryID || role >= CardRoles::FolderName)) return {};
    return CardRoles::entryValue(m_store, rowAt(index.row()), role);
}

QHash<int, QByteArray> EntryListModel::roleNames() const {
    return CardRoles::entryNames();
}

QList<int> EntryListModel::changedRoles(const MediaEntry& before, const MediaEntry& after) const {
    return CardRoles::changedBetween(m_store, before, after);
}

void EntryListModel::apply(const QList<MediaEntry>& entries) {
    // The size is taken beforehand so that countChanged is sent only for a real change: replacing
    // one title by another leaves the count alone.
    const qsizetype before = m_rows.size();
    applyRows(entries);
    if (m_rows.size() != before) Q_EMIT countChanged();
}

HomeRailListModel::HomeRailListModel(LibraryStore* store, QObject* parent)
    : DiffedListModel<QString>(parent), m_store(store) {}

QVariant HomeRailListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this || index.row() >= rowCount()) return {};
    const QString& id = rowAt(index.row());
    // A row holds just the rail's id, and the rest is looked up by it. An id without a rail gives
    // a default Rail, with a count of 0.
    const Rail rail = m_rails.value(id);
    switch (role) {
    case Qt::DisplayRole:
    case RailIDRole:
        return id;
    case FilterRole:
        return QVariant::fromValue(rail.filter);
    case CountRole:
        return rail.count;
    case EntriesRole:
        return QVariant::fromValue(static_cast<QObject*>(m_entries.value(id)));
    default:
        return {};
    }
}

QHash<int, QByteArray> HomeRailListModel::roleNames() const {
    return {{RailIDRole, "railID"}, {FilterRole, "filter"}, {CountRole, "count"}, {EntriesRole, "entries"}};
}

// The order of steps matters: nested models are made, the rail data is replaced, the rows are
// changed, models of gone rails are released, and last the titles and changed fields are passed
// on.
void HomeRailListModel::apply(const QList<Rail>& rails) {
    QList<QString> ids;
    QHash<QString, Rail> byID;
    for (const Rail& r : rails) {
        // Of two rails with one id the first wins and the later one is dropped, which keeps row
        // ids unique.
        if (byID.contains(r.id)) continue; // a rail's id is its identity
        ids.append(r.id);
        byID.insert(r.id, r);
    }
    // Models of new rails exist before their rows are inserted; those of gone rails go after.
    for (const Rail& r : std::as_const(byID)) {
        // The reference is to the hash's own slot, which is created as null for a new id, so
        // assigning to it stores the model. A rail that stays keeps its model.
        EntryListModel*& model = m_entries[r.id];
        if (!model) model = new EntryListModel(m_store, this);
    }
    const QHash<QString, Rail> previous = m_rails;
    // The new data is in place before the rows change, so a view that calls data() during an
    // insert finds the new rail. The old data is kept to compare with below.
    m_rails = byID;
    applyRows(ids);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (byID.contains(it.key())) {
            ++it;
            continue;
        }
        // Deletion waits for the event loop, because a view may still be using the model in this
        // pass.
        it.value()->deleteLater();
        // erase() returns the next element, so the iterator is advanced by hand only for rails
        // that stay.
        it = m_entries.erase(it);
    }
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        const Rail& now = m_rails[m_rows.at(row)];
        m_entries.value(now.id)->apply(now.entries);
        const auto old = previous.constFind(now.id);
        // A rail that was not there before has just been inserted as a row, so it has no older
        // values to compare.
        if (old == previous.cend()) continue;
        // changedRoles() returns nothing for rails, because an id that stays is the same id, so
        // filter and count changes are announced here. A count going from 12 to 13 under the same
        // filter sends CountRole alone. Changed titles are announced by the nested model.
        QList<int> roles;
        if (!(old->filter == now.filter)) roles << FilterRole;
        if (old->count != now.count) roles << CountRole;
        if (roles.isEmpty()) continue;
        const QModelIndex at = index(int(row));
        Q_EMIT dataChanged(at, at, roles);
    }
}
