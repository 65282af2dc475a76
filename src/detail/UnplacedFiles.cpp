/*
 * Builds what the unplaced-files panel shows and starts playback from it. On update(),
 * UnplacedInputs::of() turns the current entry, season and overrides into grouped rows, and the
 * same rows go to the list model, which reports what changed. The texts and flags are worked out
 * on demand from the stored inputs. Playback looks a group up by key in those inputs, not in the
 * model, and hands one file with its entry to the store.
 */
#include "detail/UnplacedFiles.h"

#include "design/Formats.h"
#include "store/LibraryStore.h"

#include <QCoreApplication>

#include <set>

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("UnplacedFiles", source);
}

qint64 totalSize(const FileGroup& g) {
    qint64 sum = 0;
    for (const MediaFileRef& f : g.files)
        sum += f.sizeBytes;
    return sum;
}

} // namespace

UnplacedInputs UnplacedInputs::of(const MediaEntry& entry, qint64 season, const OverrideMap& overrides) {
    UnplacedInputs out;
    QList<MediaFileRef> files;
    // A file that carries no season number is left out whichever season is asked for.
    for (const MediaFileRef& f : entry.files)
        if (f.season && *f.season == season) files.append(f);
    for (FileGroup& g : FileGroup::group(files)) {
        UnplacedGroup row;
        const auto it = overrides.constFind(overrideKey(entry.id, g.key));
        // An override that holds no title does not count as a rename, so the group keeps its own
        // title.
        row.renamed = it != overrides.cend() && it->title.has_value();
        row.displayName = row.renamed ? *it->title : g.title;
        // The move comes last because the key and title of g are read above; moving earlier would
        // leave them unspecified.
        row.group = std::move(g);
        out.groups.append(std::move(row));
    }
    // The set both sorts and removes duplicates: guide episodes of seasons 2, 1, 1 and 0 give the
    // list 1, 2.
    std::set<qint64> known;
    bool inSeason = false;
    for (const EpisodeInfo& e : entry.episodes) {
        if (e.season > 0) known.insert(e.season);
        if (e.season == season) inSeason = true;
    }
    // An empty guide explains nothing, so it gives false. With guide episodes only in seasons 1
    // and 2, season 3 gives true and season 2 gives false.
    out.explains = !entry.episodes.isEmpty() && !inSeason;
    out.knownSeasons = QList<qint64>(known.begin(), known.end());
    return out;
}

QString UnplacedInputs::introText(qsizetype groups) {
    if (groups == 0) return text("No episodes for this season.");
    // The text is translated with its placeholders still in it and filled afterwards, so one
    // source string serves every count: 1 gives "1 item here", 3 gives "3 items here".
    return text(
               "%1 item%2 here that the episode guide doesn't cover. Use Edit to name one or point it at the "
               "right episode.")
        .arg(groups)
        .arg(groups == 1 ? QString() : QStringLiteral("s"));
}

QString UnplacedInputs::explanationTitle(qint64 season) {
    return QStringLiteral("No episode data for season ") + QString::number(season);
}

QString UnplacedInputs::explanationDetail(const QList<qint64>& knownSeasons) {
    QStringList numbers;
    for (const qint64 s : knownSeasons)
        numbers.append(QString::number(s));
    return QStringLiteral("The sources searched only know seasons ") + numbers.join(QStringLiteral(", ")) +
           QStringLiteral(
               " for this show. Databases disagree about how long-running series are split, so your "
               "files may simply be numbered a different way.");
}

QString UnplacedInputs::overrideKey(const QString& entryID, const QString& groupKey) {
    return entryID + QLatin1Char('|') + groupKey;
}

UnplacedGroupModel::UnplacedGroupModel(QObject* parent) : DiffedListModel<UnplacedGroup>(parent) {}

QHash<int, QByteArray> UnplacedGroupModel::roleNames() const {
    return {{GroupKeyRole, "groupKey"},   {DisplayNameRole, "displayName"}, {RenamedRole, "renamed"},
            {FileCountRole, "fileCount"}, {SizeTextRole, "sizeText"},       {PlayHelpRole, "playHelp"},
            {PartsRole, "parts"}};
}

QVariant UnplacedGroupModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const UnplacedGroup& row = rowAt(index.row());
    const FileGroup& g = row.group;
    switch (role) {
    case Qt::DisplayRole:
    case DisplayNameRole:
        return row.displayName;
    case GroupKeyRole:
        return g.key;
    case RenamedRole:
        return row.renamed;
    case FileCountRole:
        return int(g.files.size());
    case SizeTextRole:
        return Formats::byteCountText(totalSize(g));
    case PlayHelpRole:
        return g.files.size() < 2 ? text("Play") : text("Plays part 1");
    case PartsRole: {
        QVariantList parts;
        for (const MediaFileRef& f : g.files)
            parts.append(QVariantMap{
                {QStringLiteral("label"), text("Part %1").arg(f.partNumber().value_or(0))},
                {QStringLiteral("filename"), QString(f.filename)},
                {QStringLiteral("sizeText"), Formats::byteCountText(f.sizeBytes)},
            });
        return parts;
    }
    default:
        return {};
    }
}

// Rows are matched by group key, so the key itself is never compared here. Each role is reported
// only if the value data() returns for it may differ: swapping one file for another of equal size
// reports just PartsRole, while adding a second part also reports the count and the play help.
QList<int> UnplacedGroupModel::changedRoles(const UnplacedGroup& before, const UnplacedGroup& after) const {
    QList<int> roles;
    if (before.displayName != after.displayName) roles << DisplayNameRole << Qt::DisplayRole;
    if (before.renamed != after.renamed) roles << RenamedRole;
    if (before.group.files != after.group.files) {
        if (before.group.files.size() != after.group.files.size()) roles << FileCountRole << PlayHelpRole;
        if (totalSize(before.group) != totalSize(after.group)) roles << SizeTextRole;
        roles << PartsRole;
    }
    return roles;
}

void UnplacedGroupModel::apply(const QList<UnplacedGroup>& groups) {
    // The count is taken before the rows change, so replacing rows one for one emits no
    // countChanged().
    const int before = rowCount();
    applyRows(groups);
    if (rowCount() != before) Q_EMIT countChanged();
}

UnplacedFiles::UnplacedFiles(QObject* parent) : UnplacedFiles(nullptr, parent) {}

UnplacedFiles::UnplacedFiles(LibraryStore* store, QObject* parent)
    : EntryFacts(store, parent), m_groups(new UnplacedGroupModel(this)) {}

void UnplacedFiles::setSeason(int season) {
    if (season == m_season) return;
    // The new season is stored before the signal and the reload, so that handlers already read the
    // new value.
    m_season = season;
    Q_EMIT seasonChanged();
    reload();
}

void UnplacedFiles::update() {
    const std::optional<MediaEntry>& e = entry();
    // Without an entry the inputs fall back to their defaults, which also empties the model below.
    m_inputs = e ? UnplacedInputs::of(*e, m_season, store()->overrides()) : UnplacedInputs();
    m_groups->apply(m_inputs.groups);
}

// The pointer leads into m_inputs and holds only until the next update() replaces it; callers must
// not keep it.
const FileGroup* UnplacedFiles::group(const QString& key) const {
    if (!entry()) return nullptr;
    for (const UnplacedGroup& g : m_inputs.groups)
        if (g.group.key == key) return &g.group;
    return nullptr;
}

void UnplacedFiles::play(const QString& groupKey) {
    playPart(groupKey, 0);
}

void UnplacedFiles::playPart(const QString& groupKey, int part) {
    const FileGroup* g = group(groupKey);
    if (!g || part < 0 || part >= g->files.size()) return;
    // File and entry are copied so that the call below does not depend on m_inputs or the entry
    // staying unchanged while it runs. Dereferencing entry() is valid because group() returns null
    // when there is none.
    const MediaFileRef file = g->files.at(part);
    const MediaEntry e = *entry();
    store()->open(file, e);
}
