#pragma once

#include "models/Library.h"

#include <QList>
#include <QString>

// One title's files, with the parts of a split film kept together.
struct FileGroup {
    QString key;
    QString title;
    QList<MediaFileRef> files;

    const QString& id() const { return key; }
    bool operator==(const FileGroup&) const = default;

    // Groups files by their group key; the file-name parser's cleanup names each group.
    static QList<FileGroup> group(const QList<MediaFileRef>& files);
};

size_t qHash(const FileGroup& v, size_t seed = 0);
