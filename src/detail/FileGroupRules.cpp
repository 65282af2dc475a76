/*
 * Backs an editor that assigns a group of files to a season and an episode. FileGroupRules holds
 * the stateless rules, FileGroupEditing the typed texts and the search, and EpisodeChoiceModel the
 * guide episodes that match. begin() fills the texts from the stored override, pick() copies an
 * episode into them, and save() turns them into an override that commit() hands to the store. The
 * title's id, the group key and the season have to be set before begin(), as their setters do not
 * fill the texts. The rows are rebuilt when the title is reloaded or when the search or a number
 * text changes.
 */
#include "detail/FileGroupRules.h"

#include "design/Formats.h"
#include "models/TextRules.h"
#include "store/LibraryStore.h"

#include <QCoreApplication>
#include <QVarLengthArray>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace {

// The functions here belong to no QObject class, so the translation context is named by hand.
QString text(const char* source) {
    return QCoreApplication::translate("FileGroupEditor", source);
}

constexpr qsizetype kListedFiles = 6;

// The decimal of `value` into `out`, padded with zeros to `width` characters counting the sign
// (as "%0*lld" writes it). Returns the length.
qsizetype writeNumber(char16_t* out, qint64 value, int width) {
    // Enough for 9223372036854775808, the largest magnitude of a qint64, which has 19 digits.
    char16_t digits[20];
    int n = 0;
    // Negated as unsigned, because -value would overflow for the lowest qint64.
    quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    // Runs at least once, so that zero gives the digit "0".
    do {
        digits[n++] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    qsizetype length = 0;
    if (value < 0) out[length++] = u'-';
    // For width 2, 5 needs one zero and becomes "05", -5 needs none because the sign counts, and
    // 123 is written in full.
    for (int pad = width - n - (value < 0 ? 1 : 0); pad > 0; --pad)
        out[length++] = u'0';
    // The digits were collected lowest first, so they are written out backwards.
    while (n)
        out[length++] = digits[--n];
    return length;
}

// "s01e02" (the letters as given) into `out`; returns the length.
qsizetype writeCode(char16_t* out, char16_t s, char16_t e, qint64 season, qint64 episode) {
    qsizetype length = 0;
    out[length++] = s;
    length += writeNumber(out + length, season, 2);
    out[length++] = e;
    length += writeNumber(out + length, episode, 2);
    return length;
}

bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Case folded for a comparison that ignores case; ASCII stays ASCII, the rest takes Unicode's
// full folding ("ß" and "SS" both become "ss").
QString folded(QString text) {
    // For ASCII, lower case and full folding give the same text, so the conversion to ICU is
    // spared.
    if (isAscii(text)) return std::move(text).toLower();
    icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    u.foldCase(U_FOLD_CASE_DEFAULT);
    // The length is read after folding, which can lengthen the text: "ß" becomes two characters.
    return QString(reinterpret_cast<const QChar*>(u.getBuffer()), u.length());
}

// Whether the title, folded, holds `needle`; an ASCII title is folded on the stack.
bool titleHolds(const Utf8Text& title, QStringView needle) {
    const std::string_view bytes = title.utf8();
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        // One byte is one UTF-16 unit here, so the sizes match. A title longer than 256 characters
        // moves to the heap.
        QVarLengthArray<char16_t, 256> lower(qsizetype(bytes.size()));
        for (size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            lower[qsizetype(i)] = char16_t(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
        return QStringView(lower.data(), lower.size()).contains(needle);
    }
    return folded(title.toString()).contains(needle);
}

// Whether one of the entry's four texts holds `needle`, which is folded already.
bool found(const EpisodeInfo& e, QStringView needle) {
    // The longest text is a code of two letters and two numbers of up to 20 characters each, 42 in
    // all. The buffer is reused for each form, as the search in one is over before the next is
    // written.
    char16_t buffer[48];
    // Season 1, episode 2 is tried as "s01e02", then "1x02", then "2", and last by its title. A
    // match may lie anywhere in the text, so "2" also finds episode 12.
    if (QStringView(buffer, writeCode(buffer, u's', u'e', e.season, e.number)).contains(needle)) return true;
    qsizetype length = writeNumber(buffer, e.season, 1);
    buffer[length++] = u'x';
    length += writeNumber(buffer + length, e.number, 2);
    if (QStringView(buffer, length).contains(needle)) return true;
    if (QStringView(buffer, writeNumber(buffer, e.number, 1)).contains(needle)) return true;
    return titleHolds(e.title, needle);
}

// Compares season and number alone, so two entries for the same episode count as equal. Season 0
// comes before season 1.
bool guideOrder(const EpisodeInfo& a, const EpisodeInfo& b) {
    return a.season != b.season ? a.season < b.season : a.number < b.number;
}

} // namespace

namespace FileGroupRules {

std::optional<qint64> number(QStringView text) {
    return parseDecimal(text);
}

QString trimmed(const QString& text) {
    return trimmedBlanks(text);
}

QString code(qint64 season, qint64 episode) {
    char16_t buffer[48];
    return QString(reinterpret_cast<const QChar*>(buffer), writeCode(buffer, u'S', u'E', season, episode));
}

QList<EpisodeInfo> sortedGuide(const QList<EpisodeInfo>& episodes) {
    // A guide mostly comes in order already; the copy then shares the list.
    if (std::is_sorted(episodes.cbegin(), episodes.cend(), guideOrder)) return episodes;
    QList<EpisodeInfo> sorted = episodes;
    // Stable, so entries with equal season and number keep the order the guide gave them.
    std::stable_sort(sorted.begin(), sorted.end(), guideOrder);
    return sorted;
}

// Returns positions in `sorted` rather than copies of the episodes; they hold only for that list.
// A blank query gives every position.
std::vector<qsizetype> candidateRows(const QList<EpisodeInfo>& sorted, const QString& query) {
    std::vector<qsizetype> rows;
    // Folded once here, because found() expects a needle that is folded already.
    const QString needle = folded(trimmed(query));
    if (needle.isEmpty()) {
        rows.resize(size_t(sorted.size()));
        for (qsizetype i = 0; i < sorted.size(); ++i)
            rows[size_t(i)] = i;
        return rows;
    }
    for (qsizetype i = 0; i < sorted.size(); ++i)
        if (found(sorted.at(i), needle)) rows.push_back(i);
    return rows;
}

QList<EpisodeInfo> candidates(const QList<EpisodeInfo>& episodes, const QString& query) {
    const QList<EpisodeInfo> sorted = sortedGuide(episodes);
    QList<EpisodeInfo> out;
    for (const qsizetype i : candidateRows(sorted, query))
        out.append(sorted.at(i));
    return out;
}

// A name already typed survives the pick; only a blank one is replaced by the episode's title.
QString nameAfterPick(const QString& name, const EpisodeInfo& episode) {
    return trimmed(name).isEmpty() ? episode.title.toString() : name;
}

bool isTaken(const MediaEntry& entry, const EpisodeInfo& episode) {
    return entry.file(episode.season, episode.number).has_value();
}

Fields prefill(const OverrideMap& overrides, const QString& entryID, const QString& groupKey) {
    Fields fields;
    // Overrides are keyed by title and group together: entry "a" and group "b" are found under
    // "a|b".
    const auto it = overrides.constFind(entryID + QLatin1Char('|') + groupKey);
    if (it == overrides.cend()) return fields;
    // Each part is optional by itself; one the override lacks leaves its field empty.
    if (it->title) fields.title = *it->title;
    if (it->season) fields.seasonText = QString::number(*it->season);
    if (it->episode) fields.episodeText = QString::number(*it->episode);
    return fields;
}

// A blank title, or a number text that number() cannot read, leaves its part unset. With all three
// unset the result is the same empty override that reset() commits.
FileOverride savedOverride(const QString& title, const QString& seasonText, const QString& episodeText) {
    FileOverride o;
    if (!trimmed(title).isEmpty()) o.title = title;
    o.season = number(seasonText);
    o.episode = number(episodeText);
    return o;
}

QString subtitle(const FileGroup& group) {
    qint64 total = 0;
    for (const MediaFileRef& f : group.files)
        total += f.sizeBytes;
    const qsizetype count = group.files.size();
    return QString::number(count) + text(" file") + (count == 1 ? QString() : QStringLiteral("s")) +
           QStringLiteral(" · ") + Formats::byteCountText(total);
}

QStringList shownFiles(const FileGroup& group) {
    QStringList names;
    // Goes with moreText(): of nine files six are listed and the rest becomes "+ 3 more", while
    // six or fewer are listed in full with no such text.
    for (qsizetype i = 0; i < std::min(kListedFiles, group.files.size()); ++i)
        names.append(group.files.at(i).filename);
    return names;
}

QString moreText(const FileGroup& group) {
    if (group.files.size() <= kListedFiles) return {};
    return QStringLiteral("+ ") + QString::number(group.files.size() - kListedFiles) + text(" more");
}

QString noMatchText(const QString& query) {
    return text("No episode matches “") + query + QStringLiteral("”.");
}

} // namespace FileGroupRules

EpisodeChoiceModel::EpisodeChoiceModel(QObject* parent) : DiffedListModel<EpisodeChoice>(parent) {}

QHash<int, QByteArray> EpisodeChoiceModel::roleNames() const {
    return {{CodeRole, "code"},     {TitleRole, "title"},       {SeasonRole, "season"},
            {NumberRole, "number"}, {SelectedRole, "selected"}, {TakenRole, "taken"}};
}

QVariant EpisodeChoiceModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const EpisodeChoice& row = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return row.episode.title.toString();
    case CodeRole:
        return row.code;
    case SeasonRole:
        return row.episode.season;
    case NumberRole:
        return row.episode.number;
    case SelectedRole:
        return row.selected;
    case TakenRole:
        // Worked out from the title on each read and not stored in the row, so the row comparison
        // cannot notice a change; setEntry() announces it instead.
        return m_entry && FileGroupRules::isTaken(*m_entry, row.episode);
    default:
        return {};
    }
}

QList<int> EpisodeChoiceModel::changedRoles(const EpisodeChoice& before, const EpisodeChoice& after) const {
    QList<int> roles;
    if (before.episode.title != after.episode.title) roles << TitleRole << Qt::DisplayRole;
    if (before.selected != after.selected) roles << SelectedRole;
    // Rows of one id share season and number, hence the code and the mark.
    return roles;
}

void EpisodeChoiceModel::setEntry(const std::optional<MediaEntry>& entry) {
    m_entry = entry;
    // An empty model has no first or last index to report.
    if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {TakenRole});
}

void EpisodeChoiceModel::apply(const QList<EpisodeChoice>& rows) {
    const int before = rowCount();
    applyRows(rows);
    if (rowCount() != before) Q_EMIT countChanged();
}

FileGroupEditing::FileGroupEditing(QObject* parent) : FileGroupEditing(nullptr, parent) {}

FileGroupEditing::FileGroupEditing(LibraryStore* store, QObject* parent)
    : EntryFacts(store, parent), m_candidates(new EpisodeChoiceModel(this)) {}

void FileGroupEditing::setGroupKey(const QString& key) {
    if (key == m_groupKey) return;
    m_groupKey = key;
    Q_EMIT groupKeyChanged();
}

// Does not gather the files again: the group stays as it is until begin() reads the new season.
void FileGroupEditing::setSeason(int season) {
    if (season == m_season) return;
    m_season = season;
    Q_EMIT seasonChanged();
}

void FileGroupEditing::setTitle(const QString& title) {
    if (title == m_title) return;
    m_title = title;
    Q_EMIT titleChanged();
}

void FileGroupEditing::setSeasonText(const QString& text) {
    if (text == m_seasonText) return;
    m_seasonText = text;
    Q_EMIT seasonTextChanged();
    Q_EMIT numbersChanged();
    // The selected mark depends on both number texts, so the rows are built again although the
    // search is unchanged.
    refreshRows();
}

void FileGroupEditing::setEpisodeText(const QString& text) {
    if (text == m_episodeText) return;
    m_episodeText = text;
    Q_EMIT episodeTextChanged();
    Q_EMIT numbersChanged();
    refreshRows();
}

void FileGroupEditing::setQuery(const QString& query) {
    if (query == m_query) return;
    m_query = query;
    Q_EMIT queryChanged();
    refreshRows();
}

bool FileGroupEditing::chipShown() const {
    // Both texts have to be numbers; one alone shows no chip.
    return FileGroupRules::number(m_seasonText) && FileGroupRules::number(m_episodeText);
}

QString FileGroupEditing::chipText() const {
    const auto s = FileGroupRules::number(m_seasonText);
    const auto e = FileGroupRules::number(m_episodeText);
    // The texts "1" and "2" give "S01E02".
    return s && e ? FileGroupRules::code(*s, *e) : QString();
}

void FileGroupEditing::begin() {
    FileGroup group;
    // Without a title, or when no group has this key, the group keeps the key and has no files.
    group.key = m_groupKey;
    if (const std::optional<MediaEntry>& e = entry()) {
        QList<MediaFileRef> files;
        // Narrowed to the season before grouping, so files of other seasons, or with none, cannot
        // end up in the group.
        for (const MediaFileRef& f : e->files)
            if (f.season && *f.season == m_season) files.append(f);
        // Grouping yields every group of the season; the one with the wanted key replaces the
        // empty one.
        for (const FileGroup& g : FileGroup::group(files))
            if (g.key == m_groupKey) group = g;
    }
    m_group = group;
    Q_EMIT groupChanged();

    const FileGroupRules::Fields fields =
        store() && entry() ? FileGroupRules::prefill(store()->overrides(), entry()->id, m_groupKey)
                           : FileGroupRules::Fields();
    // A fresh sheet: the search starts empty.
    setQuery(QString());
    setTitle(fields.title);
    setSeasonText(fields.seasonText);
    setEpisodeText(fields.episodeText);
}

void FileGroupEditing::pick(int row) {
    const QList<EpisodeChoice>& rows = m_candidates->rows();
    if (row < 0 || row >= rows.size()) return;
    // A copy, not a reference: the setters below rebuild the rows, and with them the row this was
    // read from.
    const EpisodeInfo episode = rows.at(row).episode;
    setSeasonText(QString::number(episode.season));
    setEpisodeText(QString::number(episode.number));
    setTitle(FileGroupRules::nameAfterPick(m_title, episode));
}

void FileGroupEditing::save() {
    commit(FileGroupRules::savedOverride(m_title, m_seasonText, m_episodeText));
}

void FileGroupEditing::reset() {
    // An override with nothing set. The typed texts are not cleared here; begin() reads them anew.
    commit(FileOverride());
}

void FileGroupEditing::commit(const FileOverride& override) {
    if (!entry() || !store()) return;
    // The store rebuilds the titles, this one with them, before it returns.
    const MediaEntry e = *entry();
    FileGroup group = m_group;
    // m_group dates from the last begin(), and the key may have been set since; the current key
    // goes into a copy.
    group.key = m_groupKey;
    store()->setOverride(override, e, group);
}

void FileGroupEditing::update() {
    // Sorted once per reload, so that typing in the search only filters. It has to come before
    // refreshRows(), which reads this list.
    m_sortedGuide = entry() ? FileGroupRules::sortedGuide(entry()->episodes) : QList<EpisodeInfo>();
    // Before the rows are rebuilt, so that the taken marks are read against the new title.
    m_candidates->setEntry(entry());
    refreshRows();
}

void FileGroupEditing::refreshRows() {
    // Parsed once for all rows. If either text is not a number, no row is selected.
    const std::optional<qint64> season = FileGroupRules::number(m_seasonText);
    const std::optional<qint64> episode = FileGroupRules::number(m_episodeText);
    QList<EpisodeChoice> rows;
    // The search decides which rows exist, so the selected episode may be missing from them while
    // the number texts still name it.
    for (const qsizetype i : FileGroupRules::candidateRows(m_sortedGuide, m_query)) {
        const EpisodeInfo& e = m_sortedGuide.at(i);
        rows.append({e, FileGroupRules::code(e.season, e.number),
                     season && episode && *season == e.season && *episode == e.number});
    }
    // The model compares old and new rows by id, so a mark that moves is announced as a changed
    // role of the rows concerned.
    m_candidates->apply(rows);
}
