/*
 * Reads and edits the folders in a TagStore that the caller passes in; no state is kept here, and
 * saving and notifying are left to the caller. A folder is identified by its name: the pinned list
 * holds names, and the assignments map each title's id to a set of names. An edit of a name
 * therefore has to reach the folder list, the pins and the assignments together, as renaming and
 * removing do. Names match exactly in lookups, but ignoring case when a new name is checked
 * against existing ones.
 */
#include "store/LibraryFolders.h"

#include <QCollator>

#include <algorithm>

namespace {

// White space and line breaks off both ends.
QString trimmedName(const QString& name) {
    return name.trimmed();
}

bool sameIgnoringCase(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

qsizetype indexOf(const TagStore& tags, const QString& name) {
    const auto it = std::find_if(tags.tags.cbegin(), tags.tags.cend(),
                                 [&](const LibraryTag& t) { return t.name == name; });
    return it == tags.tags.cend() ? -1 : it - tags.tags.cbegin();
}

} // namespace

namespace LibraryFolders {

// Sorts a copy by the collator's language rules, ignoring case; the stored order stays as it is.
QList<LibraryTag> sorted(const TagStore& tags) {
    QList<LibraryTag> out = tags.tags;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(out.begin(), out.end(), [&](const LibraryTag& a, const LibraryTag& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return out;
}

QList<LibraryTag> of(const TagStore& tags, const QString& entryID) {
    const QSet<QString> names = tags.assignments.value(entryID);
    if (names.isEmpty()) return {};
    QList<LibraryTag> out;
    for (const LibraryTag& tag : sorted(tags))
        if (names.contains(tag.name)) out.append(tag);
    return out;
}

QSet<QString> members(const TagStore& tags, const QString& name) {
    QSet<QString> ids;
    // The assignments are keyed by title, so finding a folder's titles means going through all of
    // them.
    for (auto it = tags.assignments.cbegin(); it != tags.assignments.cend(); ++it)
        if (it->contains(name)) ids.insert(it.key());
    return ids;
}

QList<LibraryTag> pinned(const TagStore& tags) {
    QList<LibraryTag> out;
    // Follows the order of the pins, not of the folders, and skips a pinned name that has no
    // folder.
    for (const QString& name : tags.pinned) {
        const qsizetype i = indexOf(tags, name);
        if (i >= 0) out.append(tags.tags.at(i));
    }
    return out;
}

QList<MediaEntry> preview(const TagStore& tags, const QList<MediaEntry>& entries, const QString& name,
                          int limit) {
    QList<MediaEntry> filed;
    for (const MediaEntry& e : entries) {
        const auto it = tags.assignments.constFind(e.id);
        if (it != tags.assignments.cend() && it->contains(name)) filed.append(e);
    }
    std::stable_sort(filed.begin(), filed.end(),
                     [](const MediaEntry& a, const MediaEntry& b) { return a.addedAt > b.addedAt; });
    // Guards the resize below, which must not get a negative size. The cut comes after the sort,
    // so the newest additions are the ones kept.
    if (limit < 0) limit = 0;
    if (filed.size() > limit) filed.resize(limit);
    return filed;
}

// Only works out the folder: true means new, and the caller must append it; false means an
// existing one was found.
std::optional<std::pair<LibraryTag, bool>> created(const TagStore& tags, const QString& name) {
    const QString trimmed = trimmedName(name);
    if (trimmed.isEmpty()) return std::nullopt;
    for (const LibraryTag& tag : tags.tags)
        if (sameIgnoringCase(tag.name, trimmed)) return std::pair{tag, false};
    const QList<TagPalette::Entry>& palette = TagPalette::all();
    // Colours go round the palette by folder count: with eight colours, the ninth folder (8 % 8 =
    // 0) gets the first again.
    return std::pair{LibraryTag{trimmed, palette.at(tags.tags.size() % palette.size()).id}, true};
}

QString freeFolderName(const TagStore& tags) {
    QString name = QStringLiteral("Folder");
    // Tries "Folder", then "Folder 2", "Folder 3" and so on until no folder has that exact name.
    for (int n = 2; indexOf(tags, name) >= 0; ++n)
        name = QStringLiteral("Folder %1").arg(n);
    return name;
}

bool file(TagStore& tags, const QString& name, const QString& entryID) {
    if (tags.assignments.value(entryID).contains(name)) return false;
    tags.assignments[entryID].insert(name);
    return true;
}

void toggle(TagStore& tags, const QString& name, const QString& entryID) {
    QSet<QString> names = tags.assignments.value(entryID);
    // remove() tells whether the name was there, so one call both takes it out and decides whether
    // to add it. A set left empty is dropped from the map.
    if (!names.remove(name)) names.insert(name);
    if (names.isEmpty())
        tags.assignments.remove(entryID);
    else
        tags.assignments.insert(entryID, names);
}

bool recolor(TagStore& tags, const QString& name, const QString& colorID) {
    const qsizetype index = indexOf(tags, name);
    if (index < 0) return false;
    tags.tags[index].colorID = colorID;
    return true;
}

bool rename(TagStore& tags, const QString& name, const QString& newName) {
    const QString to = trimmedName(newName);
    // The comparison is exact and the loop below skips the folder itself, so changing only the
    // case, "drama" to "Drama", is allowed.
    if (to.isEmpty() || to == name) return false;
    const qsizetype index = indexOf(tags, name);
    if (index < 0) return false;
    // Folders are held by name: a second folder of this name would share its titles and pins.
    for (qsizetype i = 0; i < tags.tags.size(); ++i)
        if (i != index && sameIgnoringCase(tags.tags[i].name, to)) return false;
    tags.tags[index].name = to;
    // The new name takes the old one's place, so the folder keeps its position among the pins.
    const qsizetype pin = tags.pinned.indexOf(name);
    if (pin >= 0) tags.pinned[pin] = to;
    for (auto a = tags.assignments.begin(); a != tags.assignments.end(); ++a)
        if (a->remove(name)) a->insert(to);
    return true;
}

bool pin(TagStore& tags, const QString& name) {
    if (tags.pinned.contains(name)) return false;
    tags.pinned.append(name);
    return true;
}

void togglePinned(TagStore& tags, const QString& name) {
    const qsizetype pin = tags.pinned.indexOf(name);
    if (pin >= 0)
        tags.pinned.removeAt(pin);
    else
        tags.pinned.append(name);
}

void remove(TagStore& tags, const QString& name) {
    tags.tags.removeIf([&](const LibraryTag& t) { return t.name == name; });
    tags.pinned.removeAll(name);
    // erase() returns the next position, so the iterator advances by itself only when the entry
    // stays. Titles left without a folder lose their entry.
    for (auto a = tags.assignments.begin(); a != tags.assignments.end();) {
        a->remove(name);
        if (a->isEmpty())
            a = tags.assignments.erase(a);
        else
            ++a;
    }
}

} // namespace LibraryFolders
