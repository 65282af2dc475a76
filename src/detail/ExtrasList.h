#pragma once

#include "detail/EntryFacts.h"
#include "library/Extras.h"
#include "models/Cancellation.h"
#include "models/ListDiff.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The extras of one title as rows: featureID, title, caption (kind label and duration),
// thumbnail (an address, empty when none), hasThumbnail.
class SpecialFeatureModel : public DiffedListModel<SpecialFeature> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ExtrasList makes it")

public:
    enum Role { FeatureIDRole = Qt::UserRole + 1, TitleRole, CaptionRole, ThumbnailRole, HasThumbnailRole };
    Q_ENUM(Role)

    using DiffedListModel::DiffedListModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    void apply(const QList<SpecialFeature>& features);

protected:
    QString rowID(const SpecialFeature& feature) const override { return feature.id; }
    QList<int> changedRoles(const SpecialFeature& before, const SpecialFeature& after) const override;
};

// The extras the page shows for its title. Setting another title starts a lookup through the
// store and cancels the one running; the rows stay those of the previous title until the new
// answer comes, and an answer for a title the page no longer shows is dropped.
class ExtrasList : public EntryFacts {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SpecialFeatureModel* features READ features CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit ExtrasList(LibraryStore* store = nullptr, QObject* parent = nullptr);
    ~ExtrasList() override;

    SpecialFeatureModel* features() const { return m_model; }
    int count() const { return m_model->rowCount(); }
    // The id of the title the rows belong to; empty before the first answer.
    QString featuresEntryID() const { return m_featuresFor; }

    // Plays the feature of a row, with the title the rows were found for.
    Q_INVOKABLE void play(int row);

    // "Featurette", "Behind the Scenes" ... "Extra".
    static QString kindLabel(SpecialFeature::Kind kind);
    // The kind label, and " · " and the duration when one is known.
    static QString caption(const SpecialFeature& feature);

    // Where the extras of a title come from (the store's lookup unless a test puts its own).
    using Lookup = std::function<QCoro::Task<QList<SpecialFeature>>(MediaEntry)>;
    void setLookup(Lookup lookup) { m_lookup = std::move(lookup); }

Q_SIGNALS:
    void countChanged();

protected:
    void update() override;

private:
    static QCoro::Task<> load(QPointer<ExtrasList> self, Lookup lookup, MediaEntry entry, CancelToken cancel);
    void assign(const QString& entryID, const QList<SpecialFeature>& features);

    SpecialFeatureModel* m_model;
    Lookup m_lookup;
    QString m_loadingFor; // the title the running lookup was started for
    CancelToken m_cancel;
    QString m_featuresFor;
};
