#pragma once

#include "detail/EntryFacts.h"
#include "library/FileGroup.h"
#include "models/Library.h"
#include "models/ListDiff.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One group of a season's files as its card shows it.
struct UnplacedGroup {
    FileGroup group;
    // The user's name for the group when the override has one, else the group's own title.
    QString displayName;
    bool renamed = false;

    bool operator==(const UnplacedGroup&) const = default;
};

// The files of a season the episode guide does not cover, grouped so that a split video's parts
// stay together, with the panel's texts.
struct UnplacedInputs {
    QList<UnplacedGroup> groups;
    // The guide has episodes, none of this season: the panel explains why numbers may differ.
    bool explains = false;
    // The guide's seasons above 0, ascending.
    QList<qint64> knownSeasons;

    static UnplacedInputs of(const MediaEntry& entry, qint64 season, const OverrideMap& overrides);

    // "No episodes for this season." for none; else how many items the guide doesn't cover.
    static QString introText(qsizetype groups);
    // Plain text: "No episode data for season 3".
    static QString explanationTitle(qint64 season);
    // Plain text naming the known seasons, joined by ", ".
    static QString explanationDetail(const QList<qint64>& knownSeasons);
    // The key an override of the group is stored under.
    static QString overrideKey(const QString& entryID, const QString& groupKey);
};

// The groups of the panel, one row per group in order of first appearance, identified by the
// group key.
class UnplacedGroupModel : public DiffedListModel<UnplacedGroup> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The unplaced files make it")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        GroupKeyRole = Qt::UserRole + 1,
        DisplayNameRole, // also Qt::DisplayRole
        RenamedRole,
        FileCountRole,
        SizeTextRole, // the members' summed size
        PlayHelpRole, // "Play", or "Plays part 1" for a split video
        PartsRole,    // [{label: "Part 1", filename, sizeText}] in group order
    };
    Q_ENUM(Role)

    explicit UnplacedGroupModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

    void apply(const QList<UnplacedGroup>& groups);

Q_SIGNALS:
    void countChanged();

protected:
    QString rowID(const UnplacedGroup& g) const override { return g.group.key; }
    QList<int> changedRoles(const UnplacedGroup& before, const UnplacedGroup& after) const override;
};

// The unplaced-files panel of a season without guide episodes: its groups, its texts, and
// playing a group or one of its parts.
//
//     UnplacedFiles { entryID: panel.entryID; season: panel.season }
class UnplacedFiles : public EntryFacts {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int season READ season WRITE setSeason NOTIFY seasonChanged)
    Q_PROPERTY(UnplacedGroupModel* groups READ groups CONSTANT)
    Q_PROPERTY(bool hasGroups READ hasGroups NOTIFY changed)
    Q_PROPERTY(QString introText READ introText NOTIFY changed)
    Q_PROPERTY(bool explains READ explains NOTIFY changed)
    Q_PROPERTY(QString explanationTitle READ explanationTitle NOTIFY changed)
    Q_PROPERTY(QString explanationDetail READ explanationDetail NOTIFY changed)

public:
    explicit UnplacedFiles(QObject* parent = nullptr);
    explicit UnplacedFiles(LibraryStore* store, QObject* parent = nullptr);

    int season() const { return int(m_season); }
    void setSeason(int season);
    UnplacedGroupModel* groups() const { return m_groups; }
    const UnplacedInputs& inputs() const { return m_inputs; }
    bool hasGroups() const { return !m_inputs.groups.isEmpty(); }
    QString introText() const { return UnplacedInputs::introText(m_inputs.groups.size()); }
    bool explains() const { return hasGroups() && m_inputs.explains; }
    QString explanationTitle() const { return UnplacedInputs::explanationTitle(m_season); }
    QString explanationDetail() const { return UnplacedInputs::explanationDetail(m_inputs.knownSeasons); }

    // Plays the group's first file; nothing for a group that is not there or has no files.
    Q_INVOKABLE void play(const QString& groupKey);
    // Plays one member of the group, by its position in the group.
    Q_INVOKABLE void playPart(const QString& groupKey, int part);

Q_SIGNALS:
    void seasonChanged();

protected:
    void update() override;

private:
    const FileGroup* group(const QString& key) const;

    qint64 m_season = 1;
    UnplacedInputs m_inputs;
    UnplacedGroupModel* m_groups;
};
