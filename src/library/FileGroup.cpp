/*
 * Gathers files that share a group key into one group, with its parts in playing order and a
 * readable title. Groups keep the order in which their keys first appear, which the separate key
 * list records because the hash has no order.
 */
#include "library/FileGroup.h"

#include "library/FilenameParser.h"
#include "models/TextRules.h"

#include <QHash>

#include <algorithm>

QList<FileGroup> FileGroup::group(const QList<MediaFileRef>& files) {
    QStringList order;
    QHash<QString, QList<MediaFileRef>> byKey;
    for (const MediaFileRef& f : files) {
        const QString key = f.groupKey();
        auto it = byKey.find(key);
        if (it == byKey.end()) {
            order.append(key);
            it = byKey.insert(key, {});
        }
        it->append(f);
    }

    QList<FileGroup> groups;
    groups.reserve(order.size());
    for (const QString& key : order) {
        QList<MediaFileRef> members = byKey.value(key);
        struct Sorted {
            qint64 part;
            MediaFileRef file;
        };
        // Part numbers are worked out once per file instead of in each comparison. A file without
        // one counts as 0 and sorts before part 1; equal parts go by filename.
        QList<Sorted> sorted;
        sorted.reserve(members.size());
        for (const MediaFileRef& f : members)
            sorted.append({f.partNumber().value_or(0), f});
        std::stable_sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) {
            if (a.part != b.part) return a.part < b.part;
            return compareScalars(a.file.filename, b.file.filename) < 0;
        });
        FileGroup g;
        g.key = key;
        for (const Sorted& s : sorted)
            g.files.append(s.file);
        // front() is valid because a key is only created together with its first file.
        const QString firstKey = g.files.front().groupKey();
        g.title = FilenameParser::clean(firstKey);
        if (g.title.isEmpty()) g.title = firstKey;
        groups.append(std::move(g));
    }
    return groups;
}

size_t qHash(const FileGroup& v, size_t seed) {
    return qHashMulti(seed, v.key, v.title, v.files);
}
