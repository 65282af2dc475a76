/*
 * Picks the title id out of a drop's two texts; without an `isEntry` callback, plain text yields
 * nothing.
 */
#include "browse/EntryDrag.h"

namespace EntryDrag {

std::optional<QString> droppedEntryID(const QString& ownTypeText, const QString& plainText,
                                      const std::function<bool(const QString&)>& isEntry) {
    if (!ownTypeText.isEmpty()) return ownTypeText;
    if (plainText.isEmpty() || !isEntry || !isEntry(plainText)) return std::nullopt;
    return plainText;
}

} // namespace EntryDrag
