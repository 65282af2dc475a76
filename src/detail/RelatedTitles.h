#pragma once

#include "detail/EntryFacts.h"
#include "store/StoreListModels.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

// Titles related to the one shown, with the card roles and sharedGenres: what the caption
// under each card says they have in common with it.
class RelatedTitleModel : public EntryListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("RelatedTitles makes it")

public:
    enum Role { SharedGenresRole = CardRoles::End + 1 };
    Q_ENUM(Role)

    using EntryListModel::EntryListModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The genres of the title shown, which the captions compare with.
    void setShownGenres(const QStringList& genres);

protected:
    QList<int> changedRoles(const MediaEntry& before, const MediaEntry& after) const override;

private:
    QStringList m_shownGenres;
};

// The related titles section of a title's page: up to `limit` other titles that share a genre
// with it, best first, read again whenever the store changes.
class RelatedTitles : public EntryFacts {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RelatedTitleModel* titles READ titles CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    static constexpr int limit = 14;

    explicit RelatedTitles(LibraryStore* store = nullptr, QObject* parent = nullptr);

    RelatedTitleModel* titles() const { return m_model; }
    int count() const { return m_model->count(); }

    // The first two of the other title's genres, in its order, that the shown title also has,
    // joined with " · "; with none in common the other title's year, or empty.
    static QString sharedGenres(const QStringList& shownGenres, const MediaEntry& other);
    static QString sharedGenres(const MediaEntry& shown, const MediaEntry& other) {
        return sharedGenres(shown.genres, other);
    }

protected:
    void update() override;

private:
    RelatedTitleModel* m_model;
};

// The cast section of a title's page: the first eight names, in stored order.
class CastNames : public EntryFacts {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList names READ names NOTIFY changed)

public:
    static constexpr int limit = 8;

    using EntryFacts::EntryFacts;
    QStringList names() const { return m_names; }

protected:
    void update() override;

private:
    QStringList m_names;
};
