/*
 * Presents metadata search hits to a view: `data` picks the field for a role, `roleNames` gives
 * the names QML reads them by, and `changedRoles` tells the diffing base class which roles to
 * announce when a hit with the same id comes back altered. Missing optional fields become empty
 * values, so a delegate has no null case to handle.
 */
#include "browse/CandidateModel.h"

QVariant CandidateModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this || index.row() >= rowCount()) return {};
    const MetadataCandidate& c = rowAt(index.row());
    switch (role) {
    case CandidateIDRole:
        return c.id;
    case Qt::DisplayRole:
    case TitleRole:
        return c.title;
    case YearRole:
        return c.year.value_or(QString());
    case OverviewRole:
        return c.overview;
    case KindLabelRole:
        return kindLabel(c.kind);
    case SourceLabelRole:
        return c.sourceLabel.value_or(QString());
    case PosterRole:
        return posterURL(c);
    default:
        return {};
    }
}

QHash<int, QByteArray> CandidateModel::roleNames() const {
    return {{CandidateIDRole, "candidateID"},
            {TitleRole, "title"},
            {YearRole, "year"},
            {OverviewRole, "overview"},
            {KindLabelRole, "kindLabel"},
            {SourceLabelRole, "sourceLabel"},
            {PosterRole, "poster"}};
}

QList<int> CandidateModel::changedRoles(const MetadataCandidate& before,
                                        const MetadataCandidate& after) const {
    QList<int> roles;
    // The title feeds two roles, so both are reported; the id is not compared because it
    // identifies the row.
    if (before.title != after.title) roles << TitleRole << Qt::DisplayRole;
    if (before.year != after.year) roles << YearRole;
    if (before.overview != after.overview) roles << OverviewRole;
    if (before.kind != after.kind) roles << KindLabelRole;
    if (before.sourceLabel != after.sourceLabel) roles << SourceLabelRole;
    if (before.poster != after.poster) roles << PosterRole;
    return roles;
}

QUrl CandidateModel::posterURL(const MetadataCandidate& candidate) {
    if (!candidate.poster || candidate.poster->isEmpty()) return {};
    const QUrl url(*candidate.poster, QUrl::StrictMode);
    // Strict parsing still accepts relative text: `posters/a.jpg` is a valid URL without a scheme,
    // so the scheme check turns it into an empty result.
    if (!url.isValid() || url.scheme().isEmpty()) return {};
    return url;
}

QString CandidateModel::kindLabel(MediaKind kind) {
    return kind == MediaKind::Show ? QStringLiteral("Series") : QStringLiteral("Movie");
}
