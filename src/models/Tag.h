#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// One of the user's folders; its name is its identity.
struct LibraryTag {
    QString name;
    QString colorID;

    const QString& id() const { return name; }
    bool operator==(const LibraryTag&) const = default;
};
size_t qHash(const LibraryTag& v, size_t seed = 0);

// Every folder, which titles are filed where, and which folders are pinned to Home.
struct TagStore {
    QList<LibraryTag> tags;
    QHash<QString, QSet<QString>> assignments; // title id -> folder names
    QStringList pinned;
};

// sRGB components in 0...1, opacity 1.
struct TagColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    bool operator==(const TagColor&) const = default;
};

// The fixed folder colours.
struct TagPalette {
    struct Entry {
        QString id;
        TagColor color;
    };
    static const QList<Entry>& all();
    // The colour of the entry with exactly this id; "blue" when none has it.
    static TagColor color(const QString& id);
};
