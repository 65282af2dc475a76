#pragma once

#include <QString>

#include <functional>
#include <optional>

// What a title card's drag carries: the title's id under a type of our own and, for other
// applications, as plain text.
namespace EntryDrag {

inline constexpr const char* mimeType = "application/x-vantile-entry-id";

// The id a drop names: the text under our own type when there is one, else the plain text when
// it is the id of a title (`isEntry`). None otherwise, so foreign text files nothing.
std::optional<QString> droppedEntryID(const QString& ownTypeText, const QString& plainText,
                                      const std::function<bool(const QString&)>& isEntry);

} // namespace EntryDrag
