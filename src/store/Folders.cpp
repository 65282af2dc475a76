// The user's folders: listing, creating, filing, recolouring, renaming, pinning, deleting.

#include "store/StoreInternal.h"

#include <QCollator>

#include <algorithm>

namespace {

// White space and line breaks off both ends.
QString trimmedName(const QString& name) { return name.trimmed(); }

bool sameIgnoringCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

template <class F> void LibraryStore::changeTags(Animation preset, F change) {
    AnimatedChange animated(*this, preset);
    change(m_tagStore);
    Q_EMIT tagStoreChanged();
}

QList<LibraryTag> LibraryStore::allTags() const {
    QList<LibraryTag> sorted = m_tagStore.tags;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const LibraryTag& a, const LibraryTag& b) { return collator.compare(a.name, b.name) < 0; });
    return sorted;
}

QList<LibraryTag> LibraryStore::tags(const MediaEntry& entry) const {
    const QSet<QString> names = m_tagStore.assignments.value(entry.id);
    if (names.isEmpty()) return {};
    QList<LibraryTag> out;
    for (const LibraryTag& tag : allTags())
        if (names.contains(tag.name)) out.append(tag);
    return out;
}

QSet<QString> LibraryStore::members(const LibraryTag& tag) const {
    QSet<QString> ids;
    for (auto it = m_tagStore.assignments.cbegin(); it != m_tagStore.assignments.cend(); ++it)
        if (it->contains(tag.name)) ids.insert(it.key());
    return ids;
}

QList<MediaEntry> LibraryStore::folderPreview(const LibraryTag& tag, int limit) const {
    QList<MediaEntry> filed;
    for (const MediaEntry& e : m_entries) {
        const auto it = m_tagStore.assignments.constFind(e.id);
        if (it != m_tagStore.assignments.cend() && it->contains(tag.name)) filed.append(e);
    }
    std::stable_sort(filed.begin(), filed.end(),
                     [](const MediaEntry& a, const MediaEntry& b) { return a.addedAt > b.addedAt; });
    if (limit < 0) limit = 0;
    if (filed.size() > limit) filed.resize(limit);
    return filed;
}

QList<LibraryTag> LibraryStore::pinnedTags() const {
    QList<LibraryTag> out;
    for (const QString& name : m_tagStore.pinned) {
        const auto it = std::find_if(m_tagStore.tags.cbegin(), m_tagStore.tags.cend(),
                                     [&](const LibraryTag& t) { return t.name == name; });
        if (it != m_tagStore.tags.cend()) out.append(*it);
    }
    return out;
}

std::optional<LibraryTag> LibraryStore::createTag(const QString& name) {
    const QString trimmed = trimmedName(name);
    if (trimmed.isEmpty()) return std::nullopt;
    for (const LibraryTag& tag : m_tagStore.tags)
        if (sameIgnoringCase(tag.name, trimmed)) return tag;
    const QList<TagPalette::Entry>& palette = TagPalette::all();
    const LibraryTag tag{trimmed, palette.at(m_tagStore.tags.size() % palette.size()).id};
    changeTags(Animation::Smooth, [&](TagStore& s) { s.tags.append(tag); });
    saveTags();
    return tag;
}

std::optional<LibraryTag> LibraryStore::createFolder(const QString& name, const std::optional<QString>& colorID,
                                                     const std::optional<QString>& filing) {
    const std::optional<LibraryTag> tag = createTag(name);
    if (!tag) return std::nullopt;
    if (colorID && *colorID != tag->colorID) recolor(*tag, *colorID);
    if (!m_tagStore.pinned.contains(tag->name)) {
        changeTags(Animation::Smooth, [&](TagStore& s) { s.pinned.append(tag->name); });
        saveTags();
    }
    if (filing) fileTitle(*tag, *filing);
    for (const LibraryTag& stored : m_tagStore.tags)
        if (stored.name == tag->name) return stored;
    return std::nullopt;
}

// Files the title into the folder unless it is not in the library or already there; saves.
void LibraryStore::fileTitle(const LibraryTag& tag, const QString& entryID) {
    const std::optional<MediaEntry> e = entry(entryID);
    if (!e || m_tagStore.assignments.value(e->id).contains(tag.name)) return;
    changeTags(Animation::Bouncy, [&](TagStore& s) { s.assignments[e->id].insert(tag.name); });
    saveTags();
}

void LibraryStore::makeFolder(const QString& firstID, const QString& secondID) {
    auto taken = [this](const QString& name) {
        return std::any_of(m_tagStore.tags.cbegin(), m_tagStore.tags.cend(),
                           [&](const LibraryTag& t) { return t.name == name; });
    };
    QString name = QStringLiteral("Folder");
    for (int n = 2; taken(name); ++n) name = QStringLiteral("Folder %1").arg(n);
    const std::optional<LibraryTag> tag = createFolder(name, QStringLiteral("blue"), firstID);
    if (!tag) return;
    fileTitle(*tag, secondID);
}

void LibraryStore::toggleTag(const LibraryTag& tag, const MediaEntry& entry) {
    changeTags(Animation::Bouncy, [&](TagStore& s) {
        QSet<QString> names = s.assignments.value(entry.id);
        if (!names.remove(tag.name)) names.insert(tag.name);
        if (names.isEmpty()) s.assignments.remove(entry.id);
        else s.assignments.insert(entry.id, names);
    });
    saveTags();
}

void LibraryStore::recolor(const LibraryTag& tag, const QString& colorID) {
    const auto it = std::find_if(m_tagStore.tags.cbegin(), m_tagStore.tags.cend(),
                                 [&](const LibraryTag& t) { return t.name == tag.name; });
    if (it == m_tagStore.tags.cend()) return;
    const qsizetype index = it - m_tagStore.tags.cbegin();
    changeTags(Animation::Snappy, [&](TagStore& s) { s.tags[index].colorID = colorID; });
    saveTags();
}

void LibraryStore::rename(const LibraryTag& tag, const QString& newName) {
    const QString name = trimmedName(newName);
    if (name.isEmpty() || name == tag.name) return;
    const auto it = std::find_if(m_tagStore.tags.cbegin(), m_tagStore.tags.cend(),
                                 [&](const LibraryTag& t) { return t.name == tag.name; });
    if (it == m_tagStore.tags.cend()) return;
    const qsizetype index = it - m_tagStore.tags.cbegin();
    // Folders are held by name: a second folder of this name would share its titles and pins.
    for (qsizetype i = 0; i < m_tagStore.tags.size(); ++i)
        if (i != index && sameIgnoringCase(m_tagStore.tags[i].name, name)) return;
    const QString old = tag.name;
    changeTags(Animation::Smooth, [&](TagStore& s) {
        s.tags[index].name = name;
        const qsizetype pin = s.pinned.indexOf(old);
        if (pin >= 0) s.pinned[pin] = name;
        for (auto a = s.assignments.begin(); a != s.assignments.end(); ++a)
            if (a->remove(old)) a->insert(name);
    });
    saveTags();
}

void LibraryStore::togglePinned(const LibraryTag& tag) {
    changeTags(Animation::Smooth, [&](TagStore& s) {
        const qsizetype pin = s.pinned.indexOf(tag.name);
        if (pin >= 0) s.pinned.removeAt(pin);
        else s.pinned.append(tag.name);
    });
    saveTags();
}

void LibraryStore::deleteTag(const LibraryTag& tag) {
    AnimatedChange animated(*this, Animation::Smooth);
    changeTags(Animation::Smooth, [&](TagStore& s) {
        s.tags.removeIf([&](const LibraryTag& t) { return t.name == tag.name; });
        s.pinned.removeAll(tag.name);
        for (auto a = s.assignments.begin(); a != s.assignments.end();) {
            a->remove(tag.name);
            if (a->isEmpty()) a = s.assignments.erase(a);
            else ++a;
        }
    });
    saveTags();
    if (m_browseFilter && *m_browseFilter == LibraryFilter::tag(tag.name)) setBrowseFilter(std::nullopt);
}

void LibraryStore::requestNewFolder(const QString& entryID) {
    setNewFolderRequest(NewFolderRequest{QUuid::createUuid(),
                                         entryID.isEmpty() ? std::nullopt : std::optional<QString>(entryID)});
}

void LibraryStore::seedFolderForTesting() {
    const QSet<QString> pending = pendingArrivalIDs();
    const std::optional<LibraryTag> tag = createFolder(QStringLiteral("Classics"), QStringLiteral("blue"), std::nullopt);
    if (!tag) return;
    int filed = 0;
    for (const MediaEntry& e : QList<MediaEntry>(m_entries)) {
        if (filed >= 3) break;
        if (pending.contains(e.id)) continue;
        ++filed;
        fileTitle(*tag, e.id);
    }
}
