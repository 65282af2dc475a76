// The user's folders: the store's forwards to the folder edits, which it notifies and saves.

#include "store/LibraryFolders.h"
#include "store/StoreInternal.h"

// Every edit of m_tagStore in this file goes through here. The AnimatedChange lives until the
// function ends, so it spans both the edit and the signal. Nothing is saved here: each caller
// follows with saveTags().
template <class F> void LibraryStore::changeTags(Animation preset, F change) {
    AnimatedChange animated(*this, preset);
    change(m_tagStore);
    Q_EMIT tagStoreChanged();
}

QList<LibraryTag> LibraryStore::allTags() const {
    return LibraryFolders::sorted(m_tagStore);
}

QList<LibraryTag> LibraryStore::tags(const MediaEntry& entry) const {
    return LibraryFolders::of(m_tagStore, entry.id);
}

QSet<QString> LibraryStore::members(const LibraryTag& tag) const {
    return LibraryFolders::members(m_tagStore, tag.name);
}

QList<MediaEntry> LibraryStore::folderPreview(const LibraryTag& tag, int limit) const {
    return LibraryFolders::preview(m_tagStore, m_entries, tag.name, limit);
}

QList<LibraryTag> LibraryStore::pinnedTags() const {
    return LibraryFolders::pinned(m_tagStore);
}

// A name that matches an existing folder, ignoring case, returns that folder with no signal and no
// save. A blank name gives nothing.
std::optional<LibraryTag> LibraryStore::createTag(const QString& name) {
    const auto made = LibraryFolders::created(m_tagStore, name);
    if (!made) return std::nullopt;
    const auto& [tag, isNew] = *made;
    if (!isNew) return tag;
    changeTags(Animation::Smooth, [&](TagStore& s) { s.tags.append(tag); });
    saveTags();
    return tag;
}

// Also works on an existing folder of that name: it is recoloured if the colour differs, pinned if
// it is not yet, and given the title to file.
std::optional<LibraryTag> LibraryStore::createFolder(const QString& name,
                                                     const std::optional<QString>& colorID,
                                                     const std::optional<QString>& filing) {
    const std::optional<LibraryTag> tag = createTag(name);
    if (!tag) return std::nullopt;
    if (colorID && *colorID != tag->colorID) recolor(*tag, *colorID);
    if (!m_tagStore.pinned.contains(tag->name)) {
        changeTags(Animation::Smooth, [&](TagStore& s) { LibraryFolders::pin(s, tag->name); });
        saveTags();
    }
    if (filing) fileTitle(*tag, *filing);
    // `tag` is a copy taken before the recolouring, so the stored folder is looked up again to
    // return its current colour.
    for (const LibraryTag& stored : m_tagStore.tags)
        if (stored.name == tag->name) return stored;
    return std::nullopt;
}

// Files the title into the folder unless it is not in the library or already there; saves.
void LibraryStore::fileTitle(const LibraryTag& tag, const QString& entryID) {
    const std::optional<MediaEntry> e = entry(entryID);
    if (!e || m_tagStore.assignments.value(e->id).contains(tag.name)) return;
    changeTags(Animation::Bouncy, [&](TagStore& s) { LibraryFolders::file(s, tag.name, e->id); });
    saveTags();
}

// Makes a folder under the first free default name and files both titles in it. An id that is not
// in the library is skipped by fileTitle(), and the folder stays.
void LibraryStore::makeFolder(const QString& firstID, const QString& secondID) {
    const std::optional<LibraryTag> tag =
        createFolder(LibraryFolders::freeFolderName(m_tagStore), QStringLiteral("blue"), firstID);
    if (!tag) return;
    fileTitle(*tag, secondID);
}

void LibraryStore::toggleTag(const LibraryTag& tag, const MediaEntry& entry) {
    changeTags(Animation::Bouncy, [&](TagStore& s) { LibraryFolders::toggle(s, tag.name, entry.id); });
    saveTags();
}

void LibraryStore::recolor(const LibraryTag& tag, const QString& colorID) {
    // The edit is tried on a copy, so a refused one causes no animation, signal or save. Only a
    // successful copy replaces the store; rename() works the same way.
    TagStore edited = m_tagStore;
    if (!LibraryFolders::recolor(edited, tag.name, colorID)) return;
    changeTags(Animation::Snappy, [&](TagStore& s) { s = std::move(edited); });
    saveTags();
}

bool LibraryStore::rename(const LibraryTag& tag, const QString& newName) {
    TagStore edited = m_tagStore;
    if (!LibraryFolders::rename(edited, tag.name, newName)) return false;
    changeTags(Animation::Smooth, [&](TagStore& s) { s = std::move(edited); });
    saveTags();
    return true;
}

void LibraryStore::togglePinned(const LibraryTag& tag) {
    changeTags(Animation::Smooth, [&](TagStore& s) { LibraryFolders::togglePinned(s, tag.name); });
    saveTags();
}

void LibraryStore::deleteTag(const LibraryTag& tag) {
    // The animation inside changeTags() ends with that call; this outer one also covers the reset
    // of the filter below.
    AnimatedChange animated(*this, Animation::Smooth);
    changeTags(Animation::Smooth, [&](TagStore& s) { LibraryFolders::remove(s, tag.name); });
    saveTags();
    // A filter on the deleted folder would select by a name that no longer exists, so it is
    // cleared.
    if (m_browseFilter && *m_browseFilter == LibraryFilter::tag(tag.name)) setBrowseFilter(std::nullopt);
}

void LibraryStore::requestNewFolder(const QString& entryID) {
    // The new id makes each request distinct, even two in a row for the same title. An empty entry
    // id means a folder with no title to file.
    setNewFolderRequest(NewFolderRequest{QUuid::createUuid(),
                                         entryID.isEmpty() ? std::nullopt : std::optional<QString>(entryID)});
}

void LibraryStore::seedFolderForTesting() {
    const QSet<QString> pending = pendingArrivalIDs();
    const std::optional<LibraryTag> tag =
        createFolder(QStringLiteral("Classics"), QStringLiteral("blue"), std::nullopt);
    if (!tag) return;
    int filed = 0;
    // Loops over a copy of the list, since fileTitle() emits signals while the loop runs. Pending
    // arrivals do not count towards the three titles.
    for (const MediaEntry& e : QList<MediaEntry>(m_entries)) {
        if (filed >= 3) break;
        if (pending.contains(e.id)) continue;
        ++filed;
        fileTitle(*tag, e.id);
    }
}
