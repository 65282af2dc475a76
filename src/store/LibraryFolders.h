#pragma once

// The user's folders as edits of the folders document: listing, creating, filing, recolouring,
// renaming, pinning and deleting. An edit that can be refused says whether it changed the
// document; the store applies each to its own, notifies and saves.

#include "models/Library.h"
#include "models/Tag.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace LibraryFolders {

// Every folder by name, case-insensitively in the user's locale (stable).
QList<LibraryTag> sorted(const TagStore& tags);
// The title's folders, in that order.
QList<LibraryTag> of(const TagStore& tags, const QString& entryID);
// The ids of the titles filed in the folder.
QSet<QString> members(const TagStore& tags, const QString& name);
// The pinned folders, in pin order.
QList<LibraryTag> pinned(const TagStore& tags);
// The titles of `entries` filed in the folder, latest added first, at most `limit`.
QList<MediaEntry> preview(const TagStore& tags, const QList<MediaEntry>& entries, const QString& name,
                          int limit);

// The folder of that name (trimmed, any letter case) when there is one, else a new one of the
// next palette colour: (the folder, whether it is new). None for a blank name.
std::optional<std::pair<LibraryTag, bool>> created(const TagStore& tags, const QString& name);
// "Folder", else "Folder 2", "Folder 3"... whichever no folder has.
QString freeFolderName(const TagStore& tags);

bool file(TagStore& tags, const QString& name, const QString& entryID);
void toggle(TagStore& tags, const QString& name, const QString& entryID);
bool recolor(TagStore& tags, const QString& name, const QString& colorID);
// Refused when the trimmed name is blank, unchanged or another folder's, in any letter case.
bool rename(TagStore& tags, const QString& name, const QString& newName);
bool pin(TagStore& tags, const QString& name);
void togglePinned(TagStore& tags, const QString& name);
// The folder, its pin and its filings go.
void remove(TagStore& tags, const QString& name);

} // namespace LibraryFolders
