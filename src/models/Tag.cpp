/*
 * Hashes a folder by the same two fields its equality compares, and serves the fixed colour list,
 * which is built on first use and searched in order by each colour lookup.
 */
#include "models/Tag.h"

size_t qHash(const LibraryTag& v, size_t seed) {
    return qHashMulti(seed, v.name, v.colorID);
}

const QList<TagPalette::Entry>& TagPalette::all() {
    static const QList<Entry> palette{
        {QStringLiteral("orange"), {0.95, 0.51, 0.13}}, {QStringLiteral("red"), {0.85, 0.26, 0.24}},
        {QStringLiteral("pink"), {0.89, 0.35, 0.60}},   {QStringLiteral("purple"), {0.55, 0.38, 0.85}},
        {QStringLiteral("blue"), {0.23, 0.46, 0.94}},   {QStringLiteral("teal"), {0.15, 0.65, 0.65}},
        {QStringLiteral("green"), {0.25, 0.66, 0.38}},  {QStringLiteral("gold"), {0.85, 0.66, 0.16}},
    };
    return palette;
}

TagColor TagPalette::color(const QString& id) {
    for (const Entry& e : all())
        if (e.id == id) return e.color;
    // Index 4 is the "blue" entry, so reordering the palette changes this fallback.
    return all().at(4).color;
}
