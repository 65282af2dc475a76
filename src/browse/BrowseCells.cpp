/*
 * Lays out a browse grid in which titles and pinned folders share one list, and offers the folders
 * alone as a second model. Store signals are gathered by a zero timer into one refresh, which
 * computes the full list of cells anew and passes it to applyRows; changedRoles then tells which
 * roles differ between two versions of a row. CardRoles::follow is a separate path that announces
 * roles for all rows without a new layout. Both models answer from the same adjoining ranges of
 * CardRoles numbers.
 */
#include "browse/BrowseCells.h"

#include "store/LibraryStore.h"

#include <QTimer>

QString BrowseCell::id() const {
    // The prefix keeps a folder's id apart from an entry id that happens to equal its name. A cell
    // with neither part has an empty id.
    if (folder) return QStringLiteral("folder:") + folder->name;
    return entry ? entry->id : QString();
}

QList<BrowseCell> BrowseCell::cells(const QList<MediaEntry>& visible, const LibraryFilter& page,
                                    const QList<LibraryTag>& pinned,
                                    const std::function<QSet<QString>(const LibraryTag&)>& members,
                                    const std::optional<QString>& inFlight) {
    QList<BrowseCell> out;
    out.reserve(visible.size() + pinned.size());
    // Folders appear on the page of kind All only; on other pages pinned tags neither add cells
    // nor hide titles.
    const bool withFolders = page.kind == LibraryFilter::Kind::All && !pinned.isEmpty();
    QSet<QString> filed;
    if (withFolders) {
        // Titles inside a pinned folder are left out of the grid, as the folder stands for them.
        // The one in flight is the exception and keeps its own cell even when it is already a
        // member.
        for (const LibraryTag& tag : pinned)
            filed.unite(members(tag));
        if (inFlight) filed.remove(*inFlight);
    }
    for (qsizetype i = 0; i < visible.size(); ++i) {
        if (!filed.isEmpty() && filed.contains(visible[i].id)) continue;
        // The index is the position in visible, not the row. With [a, b, c] and b filed in a
        // folder, c still carries 2.
        out.append(BrowseCell{visible[i], std::nullopt, int(i)});
    }
    if (!withFolders) return out;
    for (qsizetype i = 0; i < pinned.size(); ++i) {
        // Folders follow the first title in pinned order: [a, b, c] with F and G becomes a, F, G,
        // b, c. With no titles the limit puts F at 0 and G at 1, so the order holds there too.
        const qsizetype at = std::min<qsizetype>(i + 1, out.size());
        out.insert(at, BrowseCell{std::nullopt, pinned[i], -1});
    }
    return out;
}

BrowseCellModel::BrowseCellModel(QObject* parent) : BrowseCellModel(LibraryStore::instance(), parent) {}

BrowseCellModel::BrowseCellModel(LibraryStore* store, QObject* parent)
    : DiffedListModel(parent), m_store(store) {
    // Without a store both calls return at once and the model stays empty.
    connectStore();
    refresh();
}

void BrowseCellModel::connectStore() {
    if (!m_store) return;
    CardRoles::follow(m_store, this, [this](const QList<int>& roles) {
        // An empty model has no last row to name in the range, hence the test.
        if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1), roles);
    });
    // The braced list needs one common type, so a signal added here must have the same signature
    // as the others; one with different parameters needs its own connect.
    for (auto signal :
         {&LibraryStore::entriesChanged, &LibraryStore::watchChanged, &LibraryStore::browseFilterChanged,
          &LibraryStore::filterChanged, &LibraryStore::sortOrderChanged, &LibraryStore::arrivalsChanged,
          &LibraryStore::arrivalInFlightChanged, &LibraryStore::tagStoreChanged,
          &LibraryStore::offlineAvailableIDsChanged, &LibraryStore::documentChanged}) {
        connect(m_store, signal, this, &BrowseCellModel::schedule);
    }
}

void BrowseCellModel::schedule() {
    // Several signals before the timer fires lead to a single refresh. The flag is lowered before
    // refresh runs, so a signal raised during it queues another.
    if (m_queued) return;
    m_queued = true;
    QTimer::singleShot(0, this, [this] {
        m_queued = false;
        refresh();
    });
}

void BrowseCellModel::setFilterValue(const QVariant& value) {
    // A value that is no filter counts as the default one. A real change is applied at once and
    // not through the timer, so the rows already match when the setter returns.
    const LibraryFilter filter =
        value.canConvert<LibraryFilter>() ? value.value<LibraryFilter>() : LibraryFilter();
    if (filter == m_filter) return;
    m_filter = filter;
    Q_EMIT filterChanged();
    refresh();
}

void BrowseCellModel::refresh() {
    if (!m_store) return;
    // Both counts are taken before the rows are replaced, so that countChanged is emitted only if
    // one of them moved.
    const int before = rowCount();
    const int titlesBefore = titleCount();
    // Kept alongside the rows because each title cell's entryIndex points into this list; the two
    // must be replaced together.
    m_visible = m_store->visibleEntries();
    LibraryStore* store = m_store;
    applyRows(BrowseCell::cells(
        m_visible, m_filter, store->pinnedTags(),
        [store](const LibraryTag& tag) { return store->members(tag); }, store->arrivalInFlight()));
    if (before != rowCount() || titlesBefore != titleCount()) Q_EMIT countChanged();
}

QList<int> BrowseCellModel::changedRoles(const BrowseCell& before, const BrowseCell& after) const {
    QList<int> roles;
    if (before.entryIndex != after.entryIndex) roles.append(EntryIndexRole);
    if (before.entry != after.entry) {
        static const MediaEntry noEntry;
        // A side without an entry is compared as a default one, so the roles reported are those
        // whose values differ from the resting values.
        roles.append(CardRoles::changedBetween(m_store, before.entry ? *before.entry : noEntry,
                                               after.entry ? *after.entry : noEntry));
    }
    if (before.folder != after.folder) {
        const LibraryTag was = before.folder.value_or(LibraryTag());
        const LibraryTag now = after.folder.value_or(LibraryTag());
        // Compares what the roles show and not the tags' fields, so a difference that no role
        // exposes reports nothing.
        for (int role = CardRoles::FolderName; role < CardRoles::End; ++role)
            if (CardRoles::folderValue(m_store, was, role) != CardRoles::folderValue(m_store, now, role))
                roles.append(role);
    }
    return roles;
}

QVariant BrowseCellModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const BrowseCell& cell = rowAt(index.row());
    switch (role) {
    case CellIDRole:
        return cell.id();
    case IsFolderRole:
        return cell.folder.has_value();
    case EntryIndexRole:
        return cell.entryIndex;
    default:
        break;
    }
    // A cell of the other kind answers the roles at rest, so that every delegate gets a value.
    static const MediaEntry noEntry;
    static const LibraryTag noFolder;
    // The ranges adjoin: entry roles run from EntryID up to FolderName, folder roles from there up
    // to End. Roles added to CardRoles must keep to that order. The null store goes with the
    // placeholder when the cell is of the other kind.
    if (role >= CardRoles::FolderName && role < CardRoles::End)
        return CardRoles::folderValue(cell.folder ? m_store.data() : nullptr,
                                      cell.folder ? *cell.folder : noFolder, role);
    if (role >= CardRoles::EntryID && role < CardRoles::FolderName)
        return CardRoles::entryValue(cell.entry ? m_store.data() : nullptr,
                                     cell.entry ? *cell.entry : noEntry, role);
    return {};
}

QHash<int, QByteArray> BrowseCellModel::roleNames() const {
    QHash<int, QByteArray> names = CardRoles::entryNames();
    names.insert(CardRoles::folderNames());
    names.insert(CellIDRole, "cellID");
    names.insert(IsFolderRole, "isFolder");
    names.insert(EntryIndexRole, "entryIndex");
    return names;
}

void BrowseCellModel::prefetchFrom(int row, int count) const {
    if (!m_store || row < 0 || row >= rows().size()) return;
    const BrowseCell& cell = rows().at(row);
    // Folder cells carry -1 and have nothing to start from. For titles the row is translated: in
    // a, F, b, c, row 2 is b, and prefetching starts from index 1 of m_visible.
    if (cell.entryIndex < 0) return;
    m_store->prefetchAhead(m_visible, cell.entryIndex, count);
}

QString BrowseCellModel::cellID(int row) const {
    // A row out of range gives an empty id, so a caller may ask with a row that has since gone.
    return row >= 0 && row < rows().size() ? rows().at(row).id() : QString();
}

bool BrowseCellModel::isFolder(int row) const {
    return row >= 0 && row < rows().size() && rows().at(row).folder.has_value();
}

void BrowseCellModel::open(int row) const {
    if (!m_store || row < 0 || row >= rows().size()) return;
    const BrowseCell& cell = rows().at(row);
    if (cell.entry) {
        m_store->setSelectedEntryID(cell.entry->id);
        return;
    }
    if (!cell.folder) return;
    // A folder opens as a browse page of its tag. Selection, search text and wishlist are reset
    // first, and the filter is switched last.
    m_store->setSelectedEntryID(std::nullopt);
    m_store->setSearchText(QString());
    m_store->setShowingWishlist(false);
    m_store->setBrowseFilter(LibraryFilter::tag(cell.folder->name));
}

FolderCardModel::FolderCardModel(QObject* parent) : FolderCardModel(LibraryStore::instance(), parent) {}

FolderCardModel::FolderCardModel(LibraryStore* store, QObject* parent)
    : DiffedListModel(parent), m_store(store) {
    // Without a store nothing is connected and the list stays empty.
    if (!m_store) return;
    CardRoles::follow(m_store, this, [this](const QList<int>& roles) {
        if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1), roles);
    });
    connect(m_store, &LibraryStore::tagStoreChanged, this, [this] {
        // The same gathering as in BrowseCellModel::schedule, here for tag changes alone, since
        // the rows are just the pinned tags.
        if (m_queued) return;
        m_queued = true;
        QTimer::singleShot(0, this, [this] {
            m_queued = false;
            refresh();
        });
    });
    refresh();
}

void FolderCardModel::refresh() {
    if (!m_store) return;
    const int before = rowCount();
    applyRows(m_store->pinnedTags());
    if (before != rowCount()) Q_EMIT countChanged();
}

QVariant FolderCardModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    return CardRoles::folderValue(m_store, rowAt(index.row()), role);
}

QList<int> FolderCardModel::changedRoles(const LibraryTag& before, const LibraryTag& after) const {
    QList<int> roles;
    // Goes by the displayed values, as the folder part of BrowseCellModel::changedRoles does; End
    // itself is not a role.
    for (int role = CardRoles::FolderName; role < CardRoles::End; ++role)
        if (CardRoles::folderValue(m_store, before, role) != CardRoles::folderValue(m_store, after, role))
            roles.append(role);
    return roles;
}
