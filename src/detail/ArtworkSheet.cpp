/*
 * Offers a title's posters and backdrops, marks the ones in use and passes each choice on to the
 * store. open() resets the sheet, applies the stored framing and starts a detached search whose
 * hits come back through finishLoad(). update() rebuilds both option models from the store and
 * those hits. A cancel token, replaced on each open(), keeps a search from an earlier showing out
 * of the current one.
 */
#include "detail/ArtworkSheet.h"

#include "detail/HeaderFacts.h"
#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"
#include "store/ArtworkChoices.h"
#include "store/LibraryStore.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

VANTILE_LOCAL_LOG(lcArtworkSheet, "detail")

// ---- ArtworkOptionModel

ArtworkOptionModel::ArtworkOptionModel(QObject* parent) : QAbstractListModel(parent) {}

void ArtworkOptionModel::set(const QList<Option>& options, int chosen) {
    // The ring list is built as long as the options, and both are replaced together, so a row is
    // valid in both. A chosen row outside the options leaves every ring off.
    QList<bool> rings(options.size(), false);
    if (chosen >= 0 && chosen < options.size()) rings[chosen] = true;
    if (options == m_options) {
        for (qsizetype i = 0; i < rings.size(); ++i) {
            // Moving the ring from row 0 to row 2 signals those two rows only, and the view keeps
            // its delegates and scroll position.
            if (rings[i] == m_chosen[i]) continue;
            m_chosen[i] = rings[i];
            Q_EMIT dataChanged(index(int(i)), index(int(i)), {ChosenRole});
        }
        return;
    }
    const qsizetype before = m_options.size();
    if (m_options.isEmpty()) {
        // Two empty lists are equal and have returned above, so this range never ends at -1.
        beginInsertRows({}, 0, int(options.size()) - 1);
        m_options = options;
        m_chosen = rings;
        endInsertRows();
    } else if (options.isEmpty()) {
        beginRemoveRows({}, 0, int(m_options.size()) - 1);
        m_options.clear();
        m_chosen.clear();
        endRemoveRows();
    } else {
        // Two different non-empty lists are not compared row by row; the view is told to start
        // over.
        beginResetModel();
        m_options = options;
        m_chosen = rings;
        endResetModel();
    }
    // Sent after the rows are in place, so a listener reads the new count. Swapping three options
    // for three others sends nothing here.
    if (before != m_options.size()) Q_EMIT countChanged();
}

int ArtworkOptionModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_options.size());
}

QVariant ArtworkOptionModel::data(const QModelIndex& index, int role) const {
    // Turns away indexes that are invalid, out of range or from another model, which keeps the
    // at() calls below within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Option& option = m_options.at(index.row());
    switch (role) {
    case UrlRole:
        return option.url;
    case ImageRole:
        return QUrl(option.url);
    case SourceRole:
        return option.source;
    case ChosenRole:
        return m_chosen.at(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> ArtworkOptionModel::roleNames() const {
    return {{UrlRole, "url"}, {ImageRole, "image"}, {SourceRole, "source"}, {ChosenRole, "chosen"}};
}

// ---- the load task

struct ArtworkSheetLoad {
    // The catalogue's hits for the title; they land only on the sheet that asked, still open.
    static QCoro::Task<> run(QPointer<ArtworkSheetFacts> sheet, QPointer<LibraryStore> store,
                             MediaEntry entry, CancelToken cancel) {
        if (!store || cancel.isCancelled()) co_return;
        // Copied first, because the entry is moved into the call below.
        const QString id = entry.id;
        QList<MetadataCandidate> hits =
            co_await store->candidates(std::move(entry), std::nullopt, std::nullopt);
        // The sheet may have been closed, reopened or destroyed during the wait, so both are
        // checked again before it is touched.
        if (!sheet || cancel.isCancelled()) co_return;
        sheet->finishLoad(id, std::move(hits));
    }
};

// ---- ArtworkSheetFacts

ArtworkSheetFacts::ArtworkSheetFacts(LibraryStore* store, QObject* parent) : EntryFacts(store, parent) {
    // No load is running yet; open() puts a live token in place.
    m_load.cancel();
}

ArtworkSheetFacts::~ArtworkSheetFacts() {
    m_load.cancel();
}

QString ArtworkSheetFacts::metaSourceLabel(const MediaEntry& entry) {
    if (!entry.metaID) return QStringLiteral("Rating");
    // "x:tt12:" gives "x" and "tt12", so the trailing colon does no harm. The "tt" test is
    // case-sensitive.
    const QStringList pieces = entry.metaID->split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const QString last = pieces.isEmpty() ? *entry.metaID : pieces.last();
    return last.startsWith(QLatin1String("tt")) ? QStringLiteral("IMDB Rating") : QStringLiteral("Rating");
}

QList<ArtworkSheetFacts::PosterOption>
ArtworkSheetFacts::posterChoices(const MediaEntry& entry, const QList<MetadataCandidate>& hits) {
    QList<PosterOption> out;
    // Addresses are compared as exact text. With own poster A and hits A, B, B the result is A, B,
    // and B takes its caption from the first hit that brought it.
    QSet<QString> taken;
    if (entry.poster) {
        out.append({*entry.poster, metaSourceLabel(entry)});
        taken.insert(*entry.poster);
    }
    for (const MetadataCandidate& hit : hits) {
        if (!hit.poster || taken.contains(*hit.poster)) continue;
        taken.insert(*hit.poster);
        out.append({*hit.poster, hit.sourceLabel.value_or(hit.title)});
    }
    return out;
}

void ArtworkSheetFacts::open() {
    // The old token has to be cancelled before it is replaced; afterwards nothing here could reach
    // the load that holds it.
    m_load.cancel();
    m_load = CancelToken();
    m_hits.clear();
    m_hitsFor.clear();
    m_focal = 0.5;
    m_zoom = 1;
    Q_EMIT framingChanged();
    m_loading = true;
    Q_EMIT loadingChanged();
    reload();
    // No load will start, so finishLoad() will not come to clear the loading flag; it is cleared
    // here instead.
    if (!entry() || !store()) {
        m_loading = false;
        Q_EMIT loadingChanged();
        return;
    }
    // The stored framing; moving the values there writes it back, as a slider's change does.
    const HeaderFacts::Framing stored = HeaderFacts::framing(store()->backdropFraming().value(entry()->id));
    // A stored framing equal to the 0.5 and 1 set above moves nothing and writes nothing.
    if (stored.focal != m_focal || stored.zoom != m_zoom) {
        setFraming(stored.focal, stored.zoom);
        storeFraming();
    }
    startDetached(ArtworkSheetLoad::run(QPointer<ArtworkSheetFacts>(this), QPointer<LibraryStore>(store()),
                                        *entry(), m_load),
                  lcArtworkSheet());
}

void ArtworkSheetFacts::close() {
    m_load.cancel();
}

void ArtworkSheetFacts::finishLoad(const QString& entryID, QList<MetadataCandidate> hits) {
    m_hits = std::move(hits);
    m_hitsFor = entryID;
    reload();
    m_loading = false;
    Q_EMIT loadingChanged();
}

void ArtworkSheetFacts::setFraming(double focal, double zoom) {
    // Both values share one signal, sent once even when both change.
    if (focal == m_focal && zoom == m_zoom) return;
    m_focal = focal;
    m_zoom = zoom;
    Q_EMIT framingChanged();
}

void ArtworkSheetFacts::storeFraming() {
    // Writes both values even if one slider moved, since the store takes them as a pair.
    if (entry() && store()) store()->setBackdropFraming(m_focal, m_zoom, *entry());
}

void ArtworkSheetFacts::moveFocal(double focal) {
    focal = std::clamp(focal, focalMinimum, focalMaximum);
    if (focal == m_focal) return;
    setFraming(focal, m_zoom);
    storeFraming();
}

void ArtworkSheetFacts::moveZoom(double zoom) {
    // Clamped before the comparison: dragging to 3 while at 2.5 gives 2.5 again, so there is no
    // signal and no write.
    zoom = std::clamp(zoom, zoomMinimum, zoomMaximum);
    if (zoom == m_zoom) return;
    setFraming(m_focal, zoom);
    storeFraming();
}

void ArtworkSheetFacts::resetFraming() {
    // The values this moves are not a slider's change: nothing is stored for them.
    setFraming(0.5, 1);
    // Runs even when the values were already 0.5 and 1, so a stored framing is dropped in that
    // case too.
    if (entry() && store()) store()->resetBackdropFraming(*entry());
}

void ArtworkSheetFacts::chooseBackdrop(const QString& url) {
    // The sheet's own state is left alone here; the ring moves when update() next reads the
    // store's backdrop reference.
    if (entry() && store()) store()->setBackdrop(url, *entry());
}

void ArtworkSheetFacts::chooseBackdropFile() {
    // This task does not carry the load token, so close() does not cancel it.
    if (entry() && store()) startDetached(store()->chooseBackdropFile(*entry()), lcArtworkSheet());
}

void ArtworkSheetFacts::resetBackdrop() {
    if (entry() && store()) store()->clearBackdrop(*entry());
}

void ArtworkSheetFacts::choosePoster(const QString& url) {
    if (entry() && store()) store()->setArtwork(url, *entry());
}

void ArtworkSheetFacts::choosePosterFile() {
    if (entry() && store()) startDetached(store()->chooseArtwork(*entry()), lcArtworkSheet());
}

void ArtworkSheetFacts::resetPoster() {
    if (entry() && store()) store()->clearArtwork(*entry());
}

namespace {

// The first option that is the reference's picture; -1 for none.
int ringed(const QList<ArtworkOptionModel::Option>& options, const std::optional<QString>& reference) {
    if (!reference) return -1;
    // Stops at the first match, so at most one option gets the ring even if several name the same
    // picture.
    for (qsizetype i = 0; i < options.size(); ++i)
        if (ArtworkChoices::sameReference(options.at(i).url, *reference)) return int(i);
    return -1;
}

} // namespace

void ArtworkSheetFacts::update() {
    const std::optional<MediaEntry>& e = entry();
    LibraryStore* s = store();
    // Everything is emptied, so no picture or flag of the previous title stays behind.
    if (!e || !s) {
        m_backdropURL.reset();
        m_hasCustomBackdrop = m_hasCustomPoster = false;
        m_posters.set({}, -1);
        m_backdrops.set({}, -1);
        return;
    }
    m_backdropURL = s->backdropURL(*e);
    m_hasCustomBackdrop = s->customBackdrops().contains(e->id);
    m_hasCustomPoster = s->customArtwork().contains(e->id);

    // Hits found for another title are swapped for an empty list, which leaves just this title's
    // own poster, if it has one.
    const QList<PosterOption> posters =
        posterChoices(*e, e->id == m_hitsFor ? m_hits : QList<MetadataCandidate>());
    m_posters.set(posters, ringed(posters, s->posterReference(*e)));

    QList<PosterOption> backdrops;
    for (const QString& url : s->backdropOptions(*e).mid(0, backdropLimit))
        backdrops.append({url, QString()});
    // The ring is looked for among the options kept by the limit. Of 30 backdrops the first 18 are
    // offered; if the current one is the 20th, no ring shows.
    m_backdrops.set(backdrops, ringed(backdrops, s->backdropReference(*e)));
}
