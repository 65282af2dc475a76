#pragma once

#include "metadata/MetadataProvider.h"
#include "models/Library.h"
#include "models/ListDiff.h"

#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The hits of a catalogue search as rows, identified by id: candidateID, title (also the
// display role), year and overview (empty when none), kindLabel, sourceLabel (empty unless the
// automatic catalogue merged the hit) and poster (an address, empty when the hit has none or its
// text is no URL). Roles from FirstOwnRole on are a derived model's own.
class CandidateModel : public DiffedListModel<MetadataCandidate> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Its page makes it")

public:
    enum Role {
        CandidateIDRole = Qt::UserRole + 1,
        TitleRole,
        YearRole,
        OverviewRole,
        KindLabelRole,
        SourceLabelRole,
        PosterRole,
        FirstOwnRole
    };
    Q_ENUM(Role)

    using DiffedListModel::DiffedListModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The poster's address, or an empty URL when the hit has none or its text is no URL.
    static QUrl posterURL(const MetadataCandidate& candidate);
    // "Series" for a show, "Movie" for a film.
    static QString kindLabel(MediaKind kind);

protected:
    QString rowID(const MetadataCandidate& candidate) const override { return candidate.id; }
    QList<int> changedRoles(const MetadataCandidate& before, const MetadataCandidate& after) const override;
};
