/*
 * Keeps the titles related to the one shown, and the first few of its cast names. update() asks
 * the store for the related titles, then gives the model the shown title's genres and the rows.
 * The model stores no captions: data() works each one out from those genres and the row, so a
 * change on either side has to be announced for the caption role.
 */
#include "detail/RelatedTitles.h"

#include "store/LibraryStore.h"

QVariant RelatedTitleModel::data(const QModelIndex& index, int role) const {
    if (role != SharedGenresRole) return EntryListModel::data(index, role);
    if (!index.isValid() || index.row() >= rowCount()) return {};
    return RelatedTitles::sharedGenres(m_shownGenres, rowAt(index.row()));
}

QHash<int, QByteArray> RelatedTitleModel::roleNames() const {
    QHash<int, QByteArray> names = EntryListModel::roleNames();
    names.insert(SharedGenresRole, "sharedGenres");
    return names;
}

void RelatedTitleModel::setShownGenres(const QStringList& genres) {
    if (genres == m_shownGenres) return;
    m_shownGenres = genres;
    if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SharedGenresRole});
}

QList<int> RelatedTitleModel::changedRoles(const MediaEntry& before, const MediaEntry& after) const {
    QList<int> roles = EntryListModel::changedRoles(before, after);
    // Compares the captions, not the genres: a changed year counts just when no genre is shared.
    if (RelatedTitles::sharedGenres(m_shownGenres, before) !=
        RelatedTitles::sharedGenres(m_shownGenres, after))
        roles.append(SharedGenresRole);
    return roles;
}

RelatedTitles::RelatedTitles(LibraryStore* store, QObject* parent)
    : EntryFacts(store, parent), m_model(new RelatedTitleModel(this->store(), this)) {}

void RelatedTitles::update() {
    const std::optional<MediaEntry>& e = entry();
    if (!e || !store()) {
        m_model->apply({});
        return;
    }
    const QList<MediaEntry> related = store()->related(*e, limit);
    // Set before the rows, since changedRoles() and the captions of new rows read these genres.
    m_model->setShownGenres(e->genres);
    m_model->apply(related);
}

QString RelatedTitles::sharedGenres(const QStringList& shownGenres, const MediaEntry& other) {
    QStringList shared;
    // With Crime and Drama shown, a title of Drama, Comedy, Crime gives "Drama · Crime".
    for (const QString& genre : other.genres) {
        if (!shownGenres.contains(genre)) continue;
        shared.append(genre);
        if (shared.size() == 2) break;
    }
    if (!shared.isEmpty()) return shared.join(QStringLiteral(" · "));
    return other.year.value_or(QString());
}

void CastNames::update() {
    m_names = entry() ? entry()->cast.mid(0, limit) : QStringList();
}
