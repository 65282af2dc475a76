#pragma once

// Shared by the store's own files only.

#include "store/LibraryStore.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// Earlier than any real date.
inline QDateTime distantPast() {
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}
// Later than any real date.
inline QDateTime distantFuture() {
    return QDateTime(QDate(4001, 1, 1), QTime(0, 0), Qt::UTC);
}

// A dictionary whose every value is text; nothing when it is not one.
std::optional<QHash<QString, QString>> readStringMap(const QVariant& value);
// A dictionary of number lists; empty when it is not one.
QHash<QString, QList<double>> readNumberListMap(const QVariant& value);

// Sets the store's animation preset for the life of the object.
class LibraryStore::AnimatedChange {
public:
    AnimatedChange(LibraryStore& store, Animation preset);
    ~AnimatedChange();
    AnimatedChange(const AnimatedChange&) = delete;
    AnimatedChange& operator=(const AnimatedChange&) = delete;

private:
    LibraryStore& m_store;
    Animation m_previous;
};
