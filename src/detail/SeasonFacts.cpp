/*
 * Builds the episode cards of one season of a show and passes the actions on them to the store.
 * SeasonInputs::of() joins three sources, the season's guide, the title's files and the set of
 * watched episodes, into cards and counts. update() keeps that result in m_inputs and hands the
 * same cards to the model, which tells views just what differs. An action takes a row, looks it up
 * in m_inputs through card(), and calls the store with copies where the call can replace the
 * cards.
 */
#include "detail/SeasonFacts.h"

#include "models/TextRules.h"
#include "platform/DetachedTask.h"
#include "platform/ShowInFolder.h"
#include "platform/core/Logging.h"
#include "store/LibraryStore.h"

#include <QCoreApplication>

#include <algorithm>

VANTILE_LOCAL_LOG(lcSeasons, "detail")

namespace {

bool isNative(const MediaFileRef& file) {
    // The extension is lowercased first, so the letter case of a file name makes no difference.
    return MediaFileRef::nativeExtensions().contains(pathExtension(file.url().path()).toLower());
}

QString text(const char* source) {
    // SeasonInputs is a plain struct without tr(), so the lookup names its translation context
    // itself.
    return QCoreApplication::translate("SeasonFacts", source);
}

} // namespace

SeasonInputs SeasonInputs::of(const MediaEntry& entry, qint64 season, const QSet<QString>& watchedEpisodes) {
    SeasonInputs out;
    const QList<EpisodeInfo> guide = entry.episodesInSeason(season);
    // Without a guide there are no cards to place files on: the counts stay 0 even if the title
    // has files of this season.
    if (guide.isEmpty()) return out;
    out.cards.reserve(guide.size());
    for (const EpisodeInfo& e : guide) {
        EpisodeCardInputs card;
        card.episode = e;
        card.isWatched = watchedEpisodes.contains(WatchState::episodeKey(entry.id, e.season, e.number));
        out.cards.append(std::move(card));
    }
    // The guide is sorted by number: a file's span covers one run of cards, found by halving.
    const auto numberLess = [](const EpisodeCardInputs& c, qint64 n) { return c.episode.number < n; };
    const auto lessNumber = [](qint64 n, const EpisodeCardInputs& c) { return n < c.episode.number; };
    for (const MediaFileRef& f : entry.files) {
        // A file lacking a season or an episode number cannot be placed on a card and is left out
        // of the counts.
        if (!f.season || *f.season != season || !f.episode) continue;
        const qint64 from = *f.episode;
        // A file with episode 3 and end 5 covers 3 to 5. A missing end, or one not above the
        // start, makes it a single episode, so `to` is never below `from`.
        const qint64 to = (f.episodeEnd && *f.episodeEnd > from) ? *f.episodeEnd : from;
        // With cards 1, 2, 4, 5 and a span of 3 to 5, the lower bound is card 4 and the upper
        // bound lies past card 5: the file lands on 4 and 5, and the gap at 3 does no harm.
        auto first = std::lower_bound(out.cards.begin(), out.cards.end(), from, numberLess);
        const auto last = std::upper_bound(first, out.cards.end(), to, lessNumber);
        for (; first != last; ++first)
            first->allFiles.append(f);
    }
    for (EpisodeCardInputs& card : out.cards) {
        if (!card.allFiles.isEmpty()) {
            // As MediaEntry::file: the first file of a native type, else the first.
            const auto native = std::find_if(card.allFiles.cbegin(), card.allFiles.cend(), isNative);
            card.file = native != card.allFiles.cend() ? *native : card.allFiles.first();
            // Counts episodes, not files: two files of one episode add 1, and one file spanning
            // three guide episodes adds 3.
            ++out.counts.onDisk;
        }
        // Counted with or without a file, so `watched` can be higher than `onDisk`.
        if (card.isWatched) ++out.counts.watched;
    }
    out.counts.total = out.cards.size();
    return out;
}

QString SeasonInputs::onDiskText(const SeasonCounts& counts) {
    return text("%1/%2 on disk").arg(counts.onDisk).arg(counts.total);
}

QString SeasonInputs::watchedText(const SeasonCounts& counts) {
    return text("%1 watched").arg(counts.watched);
}

QString SeasonInputs::buttonLabel(const SeasonCounts& counts) {
    // 8 of 8 watched gives "Unwatch season", 7 of 8 "Watch season". The test for 0 is needed
    // because an empty season has 0 of 0 watched and would otherwise count as finished.
    return counts.total != 0 && counts.watched == counts.total ? text("Unwatch season")
                                                               : text("Watch season");
}

EpisodeCardModel::EpisodeCardModel(QObject* parent) : DiffedListModel<EpisodeCardInputs>(parent) {}

QHash<int, QByteArray> EpisodeCardModel::roleNames() const {
    return {{EpisodeIDRole, "episodeID"}, {SeasonRole, "season"},       {NumberRole, "number"},
            {TitleRole, "title"},         {OverviewRole, "overview"},   {ThumbnailRole, "thumbnail"},
            {AirDateRole, "airDate"},     {HasFileRole, "hasFile"},     {FilenameRole, "filename"},
            {SizeBytesRole, "sizeBytes"}, {IsWatchedRole, "isWatched"}, {FileCountRole, "fileCount"}};
}

QVariant EpisodeCardModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const EpisodeCardInputs& card = rowAt(index.row());
    const EpisodeInfo& e = card.episode;
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return QString(e.title);
    case EpisodeIDRole:
        return e.id();
    case SeasonRole:
        return e.season;
    case NumberRole:
        return e.number;
    case OverviewRole:
        return QString(e.overview);
    case ThumbnailRole:
        return e.thumbnail ? QString(*e.thumbnail) : QString();
    case AirDateRole:
        return e.airDate ? QVariant(*e.airDate) : QVariant();
    case HasFileRole:
        return card.file.has_value();
    case FilenameRole:
        return card.file ? QString(card.file->filename) : QString();
    case SizeBytesRole:
        // A double holds sizes beyond the 32-bit int range and is the number type of QML's
        // JavaScript.
        return card.file ? double(card.file->sizeBytes) : 0.0;
    case IsWatchedRole:
        return card.isWatched;
    case FileCountRole:
        return int(card.allFiles.size());
    default:
        return {};
    }
}

QList<int> EpisodeCardModel::changedRoles(const EpisodeCardInputs& before,
                                          const EpisodeCardInputs& after) const {
    QList<int> roles;
    const EpisodeInfo &a = before.episode, &b = after.episode;
    // data() answers both roles with the title, so both have to be reported.
    if (a.title != b.title) roles << TitleRole << Qt::DisplayRole;
    if (a.overview != b.overview) roles << OverviewRole;
    if (a.thumbnail != b.thumbnail) roles << ThumbnailRole;
    if (a.airDate != b.airDate) roles << AirDateRole;
    // Changes just when a file appears or goes; one file replaced by another shows through the
    // name and size below.
    if (before.file.has_value() != after.file.has_value()) roles << HasFileRole;
    const auto name = [](const EpisodeCardInputs& c) {
        return c.file ? QString(c.file->filename) : QString();
    };
    const auto size = [](const EpisodeCardInputs& c) { return c.file ? c.file->sizeBytes : 0; };
    if (name(before) != name(after)) roles << FilenameRole;
    if (size(before) != size(after)) roles << SizeBytesRole;
    if (before.isWatched != after.isWatched) roles << IsWatchedRole;
    if (before.allFiles.size() != after.allFiles.size()) roles << FileCountRole;
    return roles;
}

void EpisodeCardModel::apply(const QList<EpisodeCardInputs>& cards) {
    const int before = rowCount();
    applyRows(cards);
    // Sent after the rows are in place, and not when a new season happens to have as many episodes
    // as the last.
    if (rowCount() != before) Q_EMIT countChanged();
}

SeasonFacts::SeasonFacts(QObject* parent) : SeasonFacts(nullptr, parent) {}

SeasonFacts::SeasonFacts(LibraryStore* store, QObject* parent)
    : EntryFacts(store, parent), m_episodes(new EpisodeCardModel(this)),
      m_revealer(static_cast<bool (*)(const QUrl&)>(&ShowInFolder::show)) {}

void SeasonFacts::setSeason(int season) {
    if (season == m_season) return;
    // Written before the reload, because update() reads it to choose the guide episodes.
    m_season = season;
    // Told after the cards are the new season's, so a view that rebuilds its row sees them.
    reload();
    Q_EMIT seasonChanged();
}

bool SeasonFacts::isShow() const {
    return entry() && entry()->kind == MediaKind::Show;
}

QVariantList SeasonFacts::seasonList() const {
    QVariantList out;
    out.reserve(m_seasons.size());
    for (const qint64 s : m_seasons)
        out.append(int(s));
    return out;
}

void SeasonFacts::update() {
    const std::optional<MediaEntry>& e = entry();
    if (e && e->kind == MediaKind::Show) {
        m_seasons = e->seasons();
        // Replaced before the model is told, so a handler run by the model's signals already finds
        // the new counts and cards here.
        m_inputs = SeasonInputs::of(*e, m_season, store()->watch().watchedEpisodes);
    } else {
        m_seasons.clear();
        m_inputs = {};
    }
    m_episodes->apply(m_inputs.cards);
}

// The pointer leads into m_inputs and holds until the next update(). Callers must copy what they
// need before a store call that may read the title again.
const EpisodeCardInputs* SeasonFacts::card(int row) const {
    if (!entry() || row < 0 || row >= m_inputs.cards.size()) return nullptr;
    return &m_inputs.cards.at(row);
}

void SeasonFacts::toggleSeason() {
    if (!entry()) return;
    // A copy, for the same reason as in toggleWatched(): the change can replace entry() while the
    // store still works with it.
    const MediaEntry e = *entry();
    store()->toggleSeason(e, m_season);
}

void SeasonFacts::toggleWatched(int row) {
    const EpisodeCardInputs* c = card(row);
    if (!c) return;
    // The store's change reads this title again, which replaces the cards: copy first.
    const MediaEntry e = *entry();
    store()->toggleWatched(e, c->episode.season, c->episode.number);
}

void SeasonFacts::open(int row) {
    const EpisodeCardInputs* c = card(row);
    if (!c || !c->file) return;
    const MediaEntry e = *entry();
    // The file is copied too, since it lives in the card that `c` points to.
    const MediaFileRef file = *c->file;
    store()->launch(file, e, c->episode.season, c->episode.number);
}

bool SeasonFacts::reveal(int row) {
    const EpisodeCardInputs* c = card(row);
    if (!c || !c->file) return false;
    const QUrl url = c->file->url();
    // A server file has no folder to show.
    if (!url.isLocalFile() || !m_revealer) return false;
    return m_revealer(url);
}

void SeasonFacts::addFile(int row) {
    const EpisodeCardInputs* c = card(row);
    if (!c) return;
    startDetached(store()->attachFiles(*entry(), c->episode.season, c->episode.number), lcSeasons());
}

void SeasonFacts::playPart(int row, int part) {
    const EpisodeCardInputs* c = card(row);
    // `part` counts through allFiles, where the card's own file need not come first: if just the
    // second file is of a native type, open() launches that one, which is part 1 here.
    if (!c || part < 0 || part >= c->allFiles.size()) return;
    const MediaEntry e = *entry();
    const MediaFileRef file = c->allFiles.at(part);
    store()->open(file, e);
}
