#pragma once

#include "detail/EntryFacts.h"
#include "library/FileGroup.h"
#include "models/Library.h"
#include "models/ListDiff.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

// The rules of the file group editor, free of any view: reading numbers, the episode search,
// picking an episode and what Save stores.
namespace FileGroupRules {

// The number a text holds: exactly an optional "+" or "-" and one or more ASCII digits, within
// the signed 64-bit range. Anything else (spaces included) holds none.
std::optional<qint64> number(QStringView text);

// White space other than line breaks (spaces, tabs, the other Unicode spaces) off both ends.
QString trimmed(const QString& text);

// "S01E02": the season and the episode with at least two digits each.
QString code(qint64 season, qint64 episode);

// The guide by season, then number, equal entries in guide order.
QList<EpisodeInfo> sortedGuide(const QList<EpisodeInfo>& episodes);

// Positions in `sorted` of the entries the query finds, in order: all of them for a query that is
// blank once trimmed; otherwise those whose title, "S01E02" code, "1x02" code or plain number
// contains the trimmed query, ignoring case.
std::vector<qsizetype> candidateRows(const QList<EpisodeInfo>& sorted, const QString& query);
// The entries themselves, from the guide in any order.
QList<EpisodeInfo> candidates(const QList<EpisodeInfo>& episodes, const QString& query);

// The name after picking an episode: the episode's title when `name` is blank, else `name`.
QString nameAfterPick(const QString& name, const EpisodeInfo& episode);

// Whether the title has a file at the episode (one of the group being edited counts too).
bool isTaken(const MediaEntry& entry, const EpisodeInfo& episode);

// The three fields as the sheet opens: from the group's stored override, empty without one.
struct Fields {
    QString title;
    QString seasonText;
    QString episodeText;

    bool operator==(const Fields&) const = default;
};
Fields prefill(const OverrideMap& overrides, const QString& entryID, const QString& groupKey);

// What Save stores: the name exactly as typed unless it is blank, and the numbers the texts hold.
// With nothing set the store removes the group's override.
FileOverride savedOverride(const QString& title, const QString& seasonText, const QString& episodeText);

// "3 files · 4.2 GB": the count and the summed size in the file style.
QString subtitle(const FileGroup& group);
// The file names listed: the first six.
QStringList shownFiles(const FileGroup& group);
// "+ 4 more" for the files past the sixth; empty for six or fewer.
QString moreText(const FileGroup& group);
// The list's line when the search finds nothing, quoting the query as typed.
QString noMatchText(const QString& query);

} // namespace FileGroupRules

// One row of the editor's episode list.
struct EpisodeChoice {
    EpisodeInfo episode;
    QString code;
    bool selected = false;

    bool operator==(const EpisodeChoice&) const = default;
};

// The episodes the search offers, in guide order, identified by "season x number". Whether an
// episode already has a file is read from the title as a row is drawn.
class EpisodeChoiceModel : public DiffedListModel<EpisodeChoice> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The file group editor makes it")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        CodeRole = Qt::UserRole + 1,
        TitleRole, // also Qt::DisplayRole
        SeasonRole,
        NumberRole,
        SelectedRole,
        TakenRole,
    };
    Q_ENUM(Role)

    explicit EpisodeChoiceModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

    // The title the "has a file" marks are read from; every row's mark is read again.
    void setEntry(const std::optional<MediaEntry>& entry);
    void apply(const QList<EpisodeChoice>& rows);

Q_SIGNALS:
    void countChanged();

protected:
    QString rowID(const EpisodeChoice& c) const override { return c.episode.id(); }
    QList<int> changedRoles(const EpisodeChoice& before, const EpisodeChoice& after) const override;

private:
    std::optional<MediaEntry> m_entry;
};

// The file group editor's state and rules: the four texts the user edits, the episode list,
// the chip, the files block, and Save and Reset through the store (which saves).
//
//     FileGroupEditing { entryID: sheet.entryID; season: sheet.season; groupKey: sheet.groupKey }
//
// begin() when the sheet is shown: it takes the group as the title has it then and fills the
// fields from the stored override once; later changes to the store leave the fields alone.
class FileGroupEditing : public EntryFacts {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString groupKey READ groupKey WRITE setGroupKey NOTIFY groupKeyChanged)
    // The season whose files the group is made of.
    Q_PROPERTY(int season READ season WRITE setSeason NOTIFY seasonChanged)

    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString seasonText READ seasonText WRITE setSeasonText NOTIFY seasonTextChanged)
    Q_PROPERTY(QString episodeText READ episodeText WRITE setEpisodeText NOTIFY episodeTextChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)

    // The group as it was when the sheet was shown.
    Q_PROPERTY(QString groupTitle READ groupTitle NOTIFY groupChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY groupChanged)
    Q_PROPERTY(QStringList shownFiles READ shownFiles NOTIFY groupChanged)
    Q_PROPERTY(QString moreText READ moreText NOTIFY groupChanged)

    Q_PROPERTY(bool hasGuide READ hasGuide NOTIFY changed)
    Q_PROPERTY(EpisodeChoiceModel* candidates READ candidates CONSTANT)
    Q_PROPERTY(QString noMatchText READ noMatchText NOTIFY queryChanged)
    // Both number fields hold numbers: the chip shows their code.
    Q_PROPERTY(bool chipShown READ chipShown NOTIFY numbersChanged)
    Q_PROPERTY(QString chipText READ chipText NOTIFY numbersChanged)

public:
    explicit FileGroupEditing(QObject* parent = nullptr);
    explicit FileGroupEditing(LibraryStore* store, QObject* parent = nullptr);

    QString groupKey() const { return m_groupKey; }
    void setGroupKey(const QString& key);
    int season() const { return int(m_season); }
    void setSeason(int season);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString seasonText() const { return m_seasonText; }
    void setSeasonText(const QString& text);
    QString episodeText() const { return m_episodeText; }
    void setEpisodeText(const QString& text);
    QString query() const { return m_query; }
    void setQuery(const QString& query);

    const FileGroup& group() const { return m_group; }
    QString groupTitle() const { return m_group.title; }
    QString subtitle() const { return FileGroupRules::subtitle(m_group); }
    QStringList shownFiles() const { return FileGroupRules::shownFiles(m_group); }
    QString moreText() const { return FileGroupRules::moreText(m_group); }

    bool hasGuide() const { return entry() && !entry()->episodes.isEmpty(); }
    EpisodeChoiceModel* candidates() const { return m_candidates; }
    QString noMatchText() const { return FileGroupRules::noMatchText(m_query); }
    bool chipShown() const;
    QString chipText() const;

    // The sheet is shown: the search starts empty, the group is taken from the title and the
    // name and numbers come from the stored override.
    Q_INVOKABLE void begin();
    // Picks the episode of a row of `candidates`: its numbers, and its title when the name is blank.
    Q_INVOKABLE void pick(int row);
    // Stores the override the fields make (none set: removes it).
    Q_INVOKABLE void save();
    // Removes the group's stored override.
    Q_INVOKABLE void reset();

Q_SIGNALS:
    void groupKeyChanged();
    void seasonChanged();
    void titleChanged();
    void seasonTextChanged();
    void episodeTextChanged();
    void queryChanged();
    void numbersChanged();
    void groupChanged();

protected:
    void update() override;

private:
    void refreshRows();
    void commit(const FileOverride& override);

    QString m_groupKey;
    qint64 m_season = 1;
    QString m_title;
    QString m_seasonText;
    QString m_episodeText;
    QString m_query;
    FileGroup m_group;
    // The entry's guide, sorted, as of the last reload.
    QList<EpisodeInfo> m_sortedGuide;
    EpisodeChoiceModel* m_candidates;
};
