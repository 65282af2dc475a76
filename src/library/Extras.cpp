/*
 * Finds a title's extras on disk and maps Plex subtypes to the same kinds. The scan gathers the
 * folders holding the title's local files, then lists each one. A subfolder with a known name
 * contributes its videos, and a video beside the files counts when its name ends in a known
 * suffix. Results are collected by path and sorted at the end.
 */
#include "library/Extras.h"

#include "library/DirectoryWalk.h"
#include "library/FilenameParser.h"
#include "library/LibraryScanner.h"
#include "models/TextRules.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

using Kind = SpecialFeature::Kind;

// Keys must be in lower case, because the scan lowers a folder's name before looking it up. The
// whole name has to match.
const QHash<QString, Kind>& folderKinds() {
    static const QHash<QString, Kind> table{
        {QStringLiteral("featurettes"), Kind::Featurette},
        {QStringLiteral("featurette"), Kind::Featurette},
        {QStringLiteral("behind the scenes"), Kind::BehindTheScenes},
        {QStringLiteral("deleted scenes"), Kind::DeletedScene},
        {QStringLiteral("interviews"), Kind::Interview},
        {QStringLiteral("scenes"), Kind::Scene},
        {QStringLiteral("shorts"), Kind::Short},
        {QStringLiteral("trailers"), Kind::Trailer},
        {QStringLiteral("extras"), Kind::Other},
        {QStringLiteral("extra"), Kind::Other},
        {QStringLiteral("other"), Kind::Other},
    };
    return table;
}

struct Suffix {
    const char16_t* text;
    Kind kind;
};
// Entries must be in lower case like the text they are compared with. Each has its only hyphen at
// the front, so no entry ends with another and at most one matches a name; a new entry with a
// second hyphen could make the order matter.
constexpr Suffix suffixKinds[] = {
    {u"-featurette", Kind::Featurette},
    {u"-behindthescenes", Kind::BehindTheScenes},
    {u"-deletedscene", Kind::DeletedScene},
    {u"-deleted", Kind::DeletedScene},
    {u"-interview", Kind::Interview},
    {u"-scene", Kind::Scene},
    {u"-short", Kind::Short},
    {u"-trailer", Kind::Trailer},
    {u"-other", Kind::Other},
};

bool isVideo(const QString& name) {
    return LibraryScanner::hasVideoExtension(name);
}

// Direct entries of a folder with a video extension, in listing order (folders included).
QList<DirectoryWalk::Entry> videoFiles(const QString& folder) {
    QList<DirectoryWalk::Entry> result;
    for (DirectoryWalk::Entry& e : DirectoryWalk::list(folder))
        if (isVideo(e.name)) result.append(std::move(e));
    return result;
}

QString titleOf(const QString& text) {
    const QString cleaned = FilenameParser::clean(text);
    // The raw text stands in when cleaning leaves nothing, so a name made up only of removed parts
    // still gives a title.
    return cleaned.isEmpty() ? text : cleaned;
}

SpecialFeature localFeature(const DirectoryWalk::Entry& e, const QString& title, Kind kind) {
    SpecialFeature f;
    f.id = e.path();
    f.title = title;
    f.kind = kind;
    f.url = QUrl::fromLocalFile(e.path());
    return f;
}

} // namespace

// The comparison is case-sensitive, so "Trailer" gives Other while "trailer" gives Trailer.
Kind SpecialFeature::kindForPlexSubtype(const QString& subtype) {
    if (subtype == u"featurette") return Kind::Featurette;
    if (subtype == u"behindTheScenes") return Kind::BehindTheScenes;
    if (subtype == u"deletedScene") return Kind::DeletedScene;
    if (subtype == u"interview") return Kind::Interview;
    if (subtype == u"sceneOrSample" || subtype == u"scene") return Kind::Scene;
    if (subtype == u"short") return Kind::Short;
    if (subtype == u"trailer") return Kind::Trailer;
    return Kind::Other;
}

const QList<Kind>& SpecialFeature::allKinds() {
    static const QList<Kind> all{Kind::Featurette, Kind::BehindTheScenes, Kind::DeletedScene, Kind::Interview,
                                 Kind::Scene,      Kind::Short,           Kind::Trailer,      Kind::Other};
    return all;
}

size_t qHash(const SpecialFeature& v, size_t seed) {
    // An absent optional contributes 0, so two features that both lack a value still hash alike,
    // as equality requires.
    const auto opt = [](const auto& o) { return o ? qHash(*o) : size_t(0); };
    return qHashMulti(seed, v.id, v.title, v.kind, opt(v.durationSeconds), v.url, opt(v.thumbnail),
                      opt(v.plexRatingKey));
}

QList<SpecialFeature> SpecialFeatureScanner::scan(const QList<MediaFileRef>& files) {
    // A set, so that a folder holding many of the title's files is listed once.
    QSet<QString> folders;
    for (const MediaFileRef& f : files) {
        if (isServerFile(f)) continue;
        const QString path = f.url().toLocalFile();
        const qsizetype slash = path.lastIndexOf(u'/');
        // The root needs its own case because cutting at slash 0 would leave an empty path:
        // "/a.mkv" gives "/", "/films/a.mkv" gives "/films", and a bare "a.mkv" gives ".".
        folders.insert(QDir::cleanPath(slash < 0    ? QStringLiteral(".")
                                       : slash == 0 ? QStringLiteral("/")
                                                    : path.left(slash)));
    }

    // Keyed by path so that a video found twice, say in a "Trailers" folder that also holds one of
    // the title's files, appears once; a later find replaces the earlier one.
    QHash<QString, SpecialFeature> byPath;
    for (const QString& folder : folders) {
        for (const DirectoryWalk::Entry& e : DirectoryWalk::list(folder)) {
            if (e.kind == DirectoryWalk::Kind::directory) {
                const auto kind = folderKinds().constFind(e.name.toLower());
                if (kind == folderKinds().constEnd()) continue;
                // Only the direct entries of the extras folder are taken; folders inside it are
                // not searched.
                for (const DirectoryWalk::Entry& v : videoFiles(e.path()))
                    byPath.insert(v.path(), localFeature(v, titleOf(deletingPathExtension(v.name)), *kind));
            } else if (e.kind == DirectoryWalk::Kind::regular && isVideo(e.name)) {
                const QString stem = deletingPathExtension(e.name);
                const QString lower = stem.toLower();
                for (const Suffix& s : suffixKinds) {
                    const QStringView suffix(s.text);
                    if (!lower.endsWith(suffix)) continue;
                    // Matching uses the lowered name but the cut uses the original, which keeps
                    // the title's capitals: "Alien-Trailer" has 13 characters, the suffix 8, and
                    // the first 5 leave "Alien".
                    const QString rest = stem.left(stem.size() - suffix.size());
                    byPath.insert(e.path(), localFeature(e, titleOf(rest), s.kind));
                    break;
                }
            }
        }
    }

    // A hash yields its values in no defined order, so the list relies on this sort. Kinds compare
    // by raw text, not enum order: "behindTheScenes" comes before "featurette".
    QList<SpecialFeature> result = byPath.values();
    std::sort(result.begin(), result.end(), [](const SpecialFeature& a, const SpecialFeature& b) {
        const int byKind = compareScalars(rawText(a.kind), rawText(b.kind));
        if (byKind != 0) return byKind < 0;
        return compareScalars(a.title, b.title) < 0;
    });
    return result;
}
