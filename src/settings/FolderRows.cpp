/*
 * Turns a list of folder paths into model rows, each with the path and a short name to show, and
 * reports a new count when the number of rows has changed.
 */
#include "settings/FolderRows.h"

#include <QDir>
#include <QFileInfo>

FolderRow FolderRow::of(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    // "/media/films/" is named "films", because cleanPath() drops the trailing slash that would
    // leave fileName() empty. The root has no file name, so its row shows "/".
    const QString name = QFileInfo(clean).fileName();
    return {path, name.isEmpty() ? clean : name};
}

void FolderRowModel::apply(const QStringList& paths) {
    QList<FolderRow> rows;
    rows.reserve(paths.size());
    for (const QString& path : paths)
        rows.append(FolderRow::of(path));
    const int before = rowCount();
    applyRows(rows);
    if (rowCount() != before) Q_EMIT countChanged();
}

QVariant FolderRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this || index.row() >= rowCount()) return {};
    const FolderRow& row = rowAt(index.row());
    switch (role) {
    case PathRole:
        return row.path;
    case Qt::DisplayRole:
    case NameRole:
        return row.name;
    default:
        return {};
    }
}

QHash<int, QByteArray> FolderRowModel::roleNames() const {
    return {{PathRole, "path"}, {NameRole, "name"}};
}

QList<int> FolderRowModel::changedRoles(const FolderRow& before, const FolderRow& after) const {
    return before.name == after.name ? QList<int>() : QList<int>{NameRole};
}
