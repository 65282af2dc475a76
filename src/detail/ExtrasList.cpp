/*
 * Looks up the extras of a title asynchronously and shows them as list rows. update() runs on each
 * reload of the title but starts a lookup only for a new id; the detached coroutine load() awaits
 * the answer and hands it to assign(), which fills the model. m_loadingFor names the title last
 * asked about and m_featuresFor the one the rows belong to; they differ while an answer is
 * pending, and play() goes by the second.
 */
#include "detail/ExtrasList.h"

#include "design/Formats.h"
#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"
#include "store/LibraryStore.h"

VANTILE_LOCAL_LOG(lcExtras, "detail")

namespace {

// The answer once the store is gone: an empty list, so load() needs no case of its own for it.
QCoro::Task<QList<SpecialFeature>> none() {
    co_return {};
}

} // namespace

QVariant SpecialFeatureModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const SpecialFeature& f = rowAt(index.row());
    switch (role) {
    case FeatureIDRole:
        return f.id;
    case Qt::DisplayRole:
    case TitleRole:
        return f.title;
    case CaptionRole:
        return ExtrasList::caption(f);
    case ThumbnailRole:
        return f.thumbnail ? f.thumbnail->toString() : QString();
    case HasThumbnailRole:
        return f.thumbnail.has_value() && !f.thumbnail->isEmpty();
    default:
        return {};
    }
}

void SpecialFeatureModel::apply(const QList<SpecialFeature>& features) {
    applyRows(features);
}

QHash<int, QByteArray> SpecialFeatureModel::roleNames() const {
    return {{FeatureIDRole, "featureID"},
            {TitleRole, "title"},
            {CaptionRole, "caption"},
            {ThumbnailRole, "thumbnail"},
            {HasThumbnailRole, "hasThumbnail"}};
}

QList<int> SpecialFeatureModel::changedRoles(const SpecialFeature& before,
                                             const SpecialFeature& after) const {
    QList<int> roles;
    if (before.title != after.title) roles << TitleRole << Qt::DisplayRole;
    // Compared as the finished text: a duration that changes without changing its wording
    // announces nothing.
    if (ExtrasList::caption(before) != ExtrasList::caption(after)) roles << CaptionRole;
    if (before.thumbnail != after.thumbnail) roles << ThumbnailRole << HasThumbnailRole;
    return roles;
}

ExtrasList::ExtrasList(LibraryStore* store, QObject* parent)
    : EntryFacts(store, parent), m_model(new SpecialFeatureModel(this)) {
    // Holds a guarded store pointer and not the list, because load() keeps its own copy of this
    // function and may outlive both.
    m_lookup = [store = QPointer<LibraryStore>(this->store())](MediaEntry entry) {
        return store ? store->specialFeatures(std::move(entry)) : none();
    };
}

ExtrasList::~ExtrasList() {
    m_cancel.cancel();
}

void ExtrasList::update() {
    const std::optional<MediaEntry>& e = entry();
    if (!e) {
        // No title to show extras for.
        m_cancel.cancel();
        // Forgotten so that the same title is looked up again should it come back.
        m_loadingFor.clear();
        assign({}, {});
        return;
    }
    // Keyed by the title's id: a change of the title itself does not look again.
    if (e->id == m_loadingFor) return;
    // The earlier load() checks the old token, so that one is cancelled before a fresh one takes
    // its place.
    m_cancel.cancel();
    m_cancel = CancelToken();
    // Stays set after the answer has come, which keeps later reloads of the same title from asking
    // again.
    m_loadingFor = e->id;
    startDetached(load(QPointer<ExtrasList>(this), m_lookup, *e, m_cancel), lcExtras());
}

// Static, with its arguments by value: the coroutine keeps them across the wait, during which the
// list may be destroyed.
QCoro::Task<> ExtrasList::load(QPointer<ExtrasList> self, Lookup lookup, MediaEntry entry,
                               CancelToken cancel) {
    // Taken first, since the entry is moved into the lookup.
    const QString id = entry.id;
    const QList<SpecialFeature> found = co_await lookup(std::move(entry));
    // The lookup does not stop when cancelled: an answer for a title the page has left is not
    // this page's.
    if (cancel.isCancelled() || !self || self->entryID() != id) co_return;
    self->assign(id, found);
}

void ExtrasList::assign(const QString& entryID, const QList<SpecialFeature>& features) {
    const int before = count();
    m_featuresFor = entryID;
    m_model->apply(features);
    // Three extras replaced by three others change the rows but not the count.
    if (count() != before) Q_EMIT countChanged();
}

void ExtrasList::play(int row) {
    if (row < 0 || row >= count() || !store()) return;
    // With the title the extras were found for: until the new title's answer comes, the rows
    // are still the previous title's.
    const std::optional<MediaEntry> owner = store()->entry(m_featuresFor);
    if (!owner) return;
    store()->play(m_model->rows().at(row), *owner);
}

QString ExtrasList::kindLabel(SpecialFeature::Kind kind) {
    using K = SpecialFeature::Kind;
    switch (kind) {
    case K::Featurette:
        return tr("Featurette");
    case K::BehindTheScenes:
        return tr("Behind the Scenes");
    case K::DeletedScene:
        return tr("Deleted Scene");
    case K::Interview:
        return tr("Interview");
    case K::Scene:
        return tr("Scene");
    case K::Short:
        return tr("Short");
    case K::Trailer:
        return tr("Trailer");
    // Leaves the switch for the general label below. With no default case, the compiler can warn
    // when a new kind is not handled.
    case K::Other:
        break;
    }
    return tr("Extra");
}

QString ExtrasList::caption(const SpecialFeature& feature) {
    const QString duration = Formats::durationText(feature.durationSeconds);
    // No separator is left dangling when the duration has no text.
    if (duration.isEmpty()) return kindLabel(feature.kind);
    return kindLabel(feature.kind) + QStringLiteral(" · ") + duration;
}
