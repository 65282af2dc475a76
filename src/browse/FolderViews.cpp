/*
 * Feeds the folder sidebar, a title's folder chips and the folder editor from the store, and
 * passes the user's changes back to it. Store signals lead to `refresh`, which builds the full
 * list again and hands it to `applyRows`; bursts of signals are merged by `scheduleOnce`. The
 * editor keeps only a folder name and resolves it against the store on each read, so its answers
 * follow the store without a copy to update. Edits to a folder likewise start from a lookup by
 * name and do nothing when it is gone. A null store is tolerated: reads give empty values and
 * actions have no effect.
 */
#include "browse/FolderViews.h"

#include <QQmlEngine>
#include <QTimer>

namespace {

// Rows, chips and the palette all convert through here, so one color id looks the same in each of
// them.
QColor paletteColor(const QString& colorID) {
    const TagColor c = TagPalette::color(colorID);
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue));
}

// Spaces and tabs off both ends, nothing else.
QString trimmedOfBlanks(const QString& text) {
    // For a tab, a space, "A" and a space, `first` stops at 2 and `last` at 3, leaving "A". For
    // all-blank text `first` reaches `last`, the second loop does not run and the result is empty.
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && blank(text.at(first)))
        ++first;
    while (last > first && blank(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

// Calls `refresh` once on the next pass of the event loop, however often it is asked.
template <class Model> void scheduleOnce(Model* model, bool& queued) {
    // `queued` is captured by reference and must therefore be a member of `model`. The model is
    // also the timer's context object, so the callback is dropped if the model is destroyed and
    // the reference never dangles.
    if (queued) return;
    queued = true;
    QTimer::singleShot(0, model, [model, &queued] {
        // Cleared before the refresh, so a change that arrives while refreshing can queue another
        // pass instead of being lost.
        queued = false;
        model->refresh();
    });
}

} // namespace

// ---- the rules

namespace FolderRules {

std::optional<LibraryTag> current(const LibraryStore& store, const QString& name) {
    for (const LibraryTag& tag : store.tagStore().tags)
        if (tag.name == name) return tag;
    return std::nullopt;
}

// Compares without regard to case and surrounding whitespace. `except` is matched exactly and
// names the folder being renamed, so changing "Noir" to "noir" does not clash with itself. Blank
// text is reported as not taken.
bool nameTaken(const LibraryStore& store, const QString& name, const QString& except) {
    const QString wanted = name.trimmed();
    if (wanted.isEmpty()) return false;
    for (const LibraryTag& tag : store.tagStore().tags)
        if (tag.name != except && tag.name.compare(wanted, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A name needs at least one character other than a space or tab; `createFolder` relies on this
// before it calls the store.
bool canCreate(const QString& name) {
    return !trimmedOfBlanks(name).isEmpty();
}

// An empty id and an id the store does not know both give the general text, so the caller need not
// check the title first.
QString explanation(const LibraryStore& store, const QString& entryID) {
    const std::optional<MediaEntry> e =
        entryID.isEmpty() ? std::nullopt : store.entry(std::optional<QString>(entryID));
    if (!e)
        return QStringLiteral(
            "A card on Home with its covers. Drag covers onto it, or use Add to Folder on any "
            "title.");
    return QStringLiteral("\u201C") + e->displayTitle() +
           QStringLiteral(
               "\u201D goes in first. Drag more covers onto the folder, or use Add to Folder on any "
               "title.");
}

void open(LibraryStore& store, const QString& name) {
    store.setSelectedEntryID(std::nullopt);
    store.setSearchText(QString());
    store.setShowingWishlist(false);
    store.setBrowseFilter(LibraryFilter::tag(name));
}

} // namespace FolderRules

// ---- the sidebar's rows

FolderRowModel::FolderRowModel(LibraryStore* store, QObject* parent)
    : DiffedListModel(parent), m_store(store) {
    if (!m_store) return;
    // The three signals cover what a row shows: the folders and their pins, the counts, and which
    // folder is selected. They share one pointer type, which is what lets a single loop connect
    // them.
    for (auto signal :
         {&LibraryStore::tagStoreChanged, &LibraryStore::entriesChanged, &LibraryStore::browseFilterChanged})
        connect(m_store, signal, this, &FolderRowModel::schedule);
    // Filled directly, not through `schedule`, so the rows exist as soon as the constructor
    // returns.
    refresh();
}

void FolderRowModel::schedule() {
    scheduleOnce(this, m_queued);
}

void FolderRowModel::refresh() {
    if (!m_store) return;
    const LibraryStore& s = *m_store;
    const std::optional<LibraryFilter>& shown = s.browseFilter();
    QList<FolderRow> rows;
    for (const LibraryTag& tag : s.allTags()) {
        const LibraryFilter filter = LibraryFilter::tag(tag.name);
        // A row is selected only if the whole browse filter equals this folder's filter; with no
        // filter set, no row is selected.
        rows.append(FolderRow{tag, s.count(filter), shown.has_value() && *shown == filter,
                              s.tagStore().pinned.contains(tag.name)});
    }
    applyRows(rows);
}

QVariant FolderRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const FolderRow& row = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return row.tag.name;
    case ColorIDRole:
        return row.tag.colorID;
    case ColorRole:
        return paletteColor(row.tag.colorID);
    case CountRole:
        return row.count;
    case SelectedRole:
        return row.selected;
    case PinnedRole:
        return row.pinned;
    default:
        return {};
    }
}

QHash<int, QByteArray> FolderRowModel::roleNames() const {
    return {{NameRole, "name"},   {ColorIDRole, "colorID"},   {ColorRole, "color"},
            {CountRole, "count"}, {SelectedRole, "selected"}, {PinnedRole, "pinned"}};
}

QList<int> FolderRowModel::changedRoles(const FolderRow& before, const FolderRow& after) const {
    QList<int> roles;
    // The color is computed from the color id, so one changed field has to announce two roles.
    if (before.tag.colorID != after.tag.colorID) roles << ColorIDRole << ColorRole;
    if (before.count != after.count) roles << CountRole;
    if (before.selected != after.selected) roles << SelectedRole;
    if (before.pinned != after.pinned) roles << PinnedRole;
    return roles;
}

// ---- a title's chips

FolderChipModel::FolderChipModel(QObject* parent) : FolderChipModel(LibraryStore::instance(), parent) {}

// No refresh here, unlike the sidebar's model: the chips are loaded when `setEntryID` supplies a
// title.
FolderChipModel::FolderChipModel(LibraryStore* store, QObject* parent)
    : DiffedListModel(parent), m_store(store) {
    if (!m_store) return;
    connect(m_store, &LibraryStore::tagStoreChanged, this, [this] { scheduleOnce(this, m_queued); });
}

void FolderChipModel::setEntryID(const QString& id) {
    if (id == m_entryID) return;
    m_entryID = id;
    // Sent before the rows are replaced, so a handler that reads the model at this point still
    // sees the previous title's chips.
    Q_EMIT entryIDChanged();
    refresh();
}

void FolderChipModel::refresh() {
    if (!m_store) return;
    const int before = rowCount();
    MediaEntry title;
    // Only the id is filled in and the other fields keep their defaults, so this works as long as
    // `tags` finds the folders by id alone.
    title.id = m_entryID;
    applyRows(m_entryID.isEmpty() ? QList<LibraryTag>() : m_store->tags(title));
    // The signal is about the number only: replacing two folders by two others changes rows
    // without sending it.
    if (before != rowCount()) Q_EMIT countChanged();
}

QVariant FolderChipModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const LibraryTag& tag = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return tag.name;
    case ColorIDRole:
        return tag.colorID;
    case ColorRole:
        return paletteColor(tag.colorID);
    default:
        return {};
    }
}

QHash<int, QByteArray> FolderChipModel::roleNames() const {
    return {{NameRole, "name"}, {ColorIDRole, "colorID"}, {ColorRole, "color"}};
}

QList<int> FolderChipModel::changedRoles(const LibraryTag& before, const LibraryTag& after) const {
    if (before.colorID == after.colorID) return {};
    return {ColorIDRole, ColorRole};
}

// ---- the folder editor

FolderEditing::FolderEditing(QObject* parent) : FolderEditing(LibraryStore::instance(), parent) {}

FolderEditing::FolderEditing(LibraryStore* store, QObject* parent) : QObject(parent), m_store(store) {
    if (m_store) connect(m_store, &LibraryStore::tagStoreChanged, this, &FolderEditing::folderChanged);
}

void FolderEditing::setFolderName(const QString& name) {
    if (name == m_name) return;
    m_name = name;
    // A warning belongs to the name typed for the previous folder, so it must not carry over to
    // the next one.
    setWarning(QString());
    Q_EMIT folderNameChanged();
    // Existence, color and pin are all derived from the name, so they have to be read again when
    // it changes.
    Q_EMIT folderChanged();
}

// The single lookup behind the editor's getters and edits. A result implies a live store, which is
// why the callers that test it use `m_store` without another null check.
std::optional<LibraryTag> FolderEditing::folder() const {
    if (!m_store) return std::nullopt;
    return FolderRules::current(*m_store, m_name);
}

bool FolderEditing::exists() const {
    return folder().has_value();
}

QString FolderEditing::colorID() const {
    const std::optional<LibraryTag> tag = folder();
    return tag ? tag->colorID : QString();
}

bool FolderEditing::pinned() const {
    // The folder must exist as well, so a name left in the pin list without a folder is not
    // reported as pinned; `FolderViews::isPinned` checks the list alone.
    return m_store && folder() && m_store->tagStore().pinned.contains(m_name);
}

void FolderEditing::recolor(const QString& colorID) {
    if (const std::optional<LibraryTag> tag = folder()) m_store->recolor(*tag, colorID);
}

void FolderEditing::togglePinned() {
    if (const std::optional<LibraryTag> tag = folder()) m_store->togglePinned(*tag);
}

void FolderEditing::deleteFolder() {
    if (const std::optional<LibraryTag> tag = folder()) m_store->deleteTag(*tag);
}

// Returns false only for a refused rename whose name another folder has, with a warning set for
// the user. A folder that has disappeared has nothing to save and gives true. Any other refusal
// also gives true: `nameTaken` answers false for blank text, so if the store rejects a blank name
// the editor raises no warning.
bool FolderEditing::save(const QString& typed) {
    const std::optional<LibraryTag> tag = folder();
    if (!tag) return true;
    if (m_store->rename(*tag, typed)) {
        setWarning(QString());
        return true;
    }
    if (FolderRules::nameTaken(*m_store, typed, tag->name)) {
        setWarning(QStringLiteral("Another folder already has that name."));
        return false;
    }
    return true;
}

void FolderEditing::clearWarning() {
    setWarning(QString());
}

void FolderEditing::setWarning(const QString& text) {
    // Skipping equal text keeps repeated clears, such as one per keystroke, from notifying
    // bindings for nothing.
    if (text == m_warning) return;
    m_warning = text;
    Q_EMIT warningChanged();
}

// ---- the singleton

FolderViews::FolderViews(LibraryStore* store, QObject* parent)
    : QObject(parent), m_store(store), m_rows(new FolderRowModel(store, this)) {
    // Forwards the store's signal, so QML can react to a new-folder request and read its title
    // through `requestedEntryID`.
    if (m_store)
        connect(m_store, &LibraryStore::newFolderRequestChanged, this, &FolderViews::newFolderRequestChanged);
}

FolderViews* FolderViews::create(QQmlEngine* engine, QJSEngine*) {
    return new FolderViews(LibraryStore::instance(), engine);
}

// Entries keep the order of `TagPalette::all`, each paired with a ready color so QML need not
// convert ids.
QVariantList FolderViews::palette() {
    QVariantList out;
    for (const TagPalette::Entry& entry : TagPalette::all())
        out.append(
            QVariantMap{{QStringLiteral("id"), entry.id}, {QStringLiteral("color"), paletteColor(entry.id)}});
    return out;
}

QString FolderViews::requestedEntryID() const {
    // No request and a request without a title both come out as an empty string, so this value
    // alone cannot tell whether a request is open.
    if (!m_store || !m_store->newFolderRequest()) return {};
    return m_store->newFolderRequest()->entryID.value_or(QString());
}

void FolderViews::createFromDraft(const QString& draft) {
    if (m_store) m_store->createTag(draft);
}

void FolderViews::open(const QString& name) {
    if (m_store) FolderRules::open(*m_store, name);
}

void FolderViews::togglePinned(const QString& name) {
    if (!m_store) return;
    // The store takes the folder itself, so the name is resolved first; an unknown name changes
    // nothing.
    if (const std::optional<LibraryTag> tag = FolderRules::current(*m_store, name))
        m_store->togglePinned(*tag);
}

void FolderViews::deleteFolder(const QString& name) {
    if (!m_store) return;
    if (const std::optional<LibraryTag> tag = FolderRules::current(*m_store, name)) m_store->deleteTag(*tag);
}

bool FolderViews::isPinned(const QString& name) const {
    return m_store && m_store->tagStore().pinned.contains(name);
}

QString FolderViews::explanation(const QString& entryID) const {
    return m_store ? FolderRules::explanation(*m_store, entryID) : QString();
}

bool FolderViews::createFolder(const QString& name, const QString& colorID, const QString& entryID) {
    if (!m_store || !FolderRules::canCreate(name)) return false;
    // QML passes an empty string for "no title", which becomes nullopt here. The name is handed
    // over as typed, with its outer blanks, since the check above only tests it. True means the
    // request reached the store; the store's own outcome is not reported back.
    m_store->createFolder(name, colorID, entryID.isEmpty() ? std::nullopt : std::optional<QString>(entryID));
    return true;
}

QColor FolderViews::color(const QString& colorID) {
    return paletteColor(colorID);
}
