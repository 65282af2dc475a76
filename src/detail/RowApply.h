#pragma once

#include <QList>
#include <QSet>
#include <QString>

// Whether no row of `after` has the id of a row of `before`. While DiffedListModel applies such
// a list, the moment every old row is gone its count already reads the new rows; the models of
// the page empty themselves first instead.
template <class Row, class IdOf>
bool sharesNoRow(const QList<Row>& before, const QList<Row>& after, IdOf idOf) {
    if (before.isEmpty() || after.isEmpty()) return false;
    QSet<QString> ids;
    for (const Row& r : before)
        ids.insert(idOf(r));
    for (const Row& r : after)
        if (ids.contains(idOf(r))) return false;
    return true;
}
