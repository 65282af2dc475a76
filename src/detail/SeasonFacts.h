#pragma once

#include "detail/EntryFacts.h"
#include "models/Library.h"
#include "models/ListDiff.h"
#include "models/Watch.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// What one episode card of a season shows.
struct EpisodeCardInputs {
    EpisodeInfo episode;
    // The file that plays the episode, as MediaEntry::file gives it.
    std::optional<MediaFileRef> file;
    bool isWatched = false;
    // Every file whose episode span holds the episode, in the title's file order.
    QList<MediaFileRef> allFiles;

    bool operator==(const EpisodeCardInputs&) const = default;
};

// The counts over the guide episodes of one season.
struct SeasonCounts {
    qsizetype total = 0;
    qsizetype onDisk = 0;
    qsizetype watched = 0;

    bool operator==(const SeasonCounts&) const = default;
};

// The cards and counts of one season of a show.
struct SeasonInputs {
    QList<EpisodeCardInputs> cards;
    SeasonCounts counts;

    // One pass over the title's files, placed on the season's guide episodes by their number.
    static SeasonInputs of(const MediaEntry& entry, qint64 season, const QSet<QString>& watchedEpisodes);

    // "3/8 on disk", "2 watched", and the season button's "Watch season" or "Unwatch season".
    static QString onDiskText(const SeasonCounts& counts);
    static QString watchedText(const SeasonCounts& counts);
    static QString buttonLabel(const SeasonCounts& counts);
};

// The episode cards of one season, one row per guide episode in guide order, identified by the
// episode's id. A new answer changes just the rows (and roles) that differ.
class EpisodeCardModel : public DiffedListModel<EpisodeCardInputs> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A season's facts make it")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        EpisodeIDRole = Qt::UserRole + 1,
        SeasonRole,
        NumberRole,
        TitleRole,
        OverviewRole,
        ThumbnailRole,
        AirDateRole, // a date, or undefined
        HasFileRole,
        FilenameRole,
        SizeBytesRole,
        IsWatchedRole,
        FileCountRole, // the files of allFiles
    };
    Q_ENUM(Role)

    explicit EpisodeCardModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

    void apply(const QList<EpisodeCardInputs>& cards);

Q_SIGNALS:
    void countChanged();

protected:
    QString rowID(const EpisodeCardInputs& card) const override { return card.episode.id(); }
    QList<int> changedRoles(const EpisodeCardInputs& before, const EpisodeCardInputs& after) const override;
};

// The seasons section of a show's page: the seasons, the selected season's counts and button
// label, its episode cards, and the cards' and the button's actions on the store (which save).
//
//     SeasonFacts { entryID: page.entryID; season: page.season }
class SeasonFacts : public EntryFacts {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int season READ season WRITE setSeason NOTIFY seasonChanged)
    Q_PROPERTY(bool isShow READ isShow NOTIFY changed)
    Q_PROPERTY(QVariantList seasons READ seasonList NOTIFY changed)
    // The season has guide episodes (else the unplaced files take the cards' place).
    Q_PROPERTY(bool hasGuide READ hasGuide NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(int onDisk READ onDisk NOTIFY changed)
    Q_PROPERTY(int watched READ watched NOTIFY changed)
    Q_PROPERTY(QString onDiskText READ onDiskText NOTIFY changed)
    Q_PROPERTY(QString watchedText READ watchedText NOTIFY changed)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY changed)
    Q_PROPERTY(EpisodeCardModel* episodes READ episodes CONSTANT)

public:
    explicit SeasonFacts(QObject* parent = nullptr);
    explicit SeasonFacts(LibraryStore* store, QObject* parent = nullptr);

    int season() const { return int(m_season); }
    void setSeason(int season);

    bool isShow() const;
    const QList<qint64>& seasons() const { return m_seasons; }
    QVariantList seasonList() const;
    bool hasGuide() const { return !m_inputs.cards.isEmpty(); }
    const SeasonCounts& counts() const { return m_inputs.counts; }
    int total() const { return int(m_inputs.counts.total); }
    int onDisk() const { return int(m_inputs.counts.onDisk); }
    int watched() const { return int(m_inputs.counts.watched); }
    QString onDiskText() const { return SeasonInputs::onDiskText(m_inputs.counts); }
    QString watchedText() const { return SeasonInputs::watchedText(m_inputs.counts); }
    QString buttonLabel() const { return SeasonInputs::buttonLabel(m_inputs.counts); }
    EpisodeCardModel* episodes() const { return m_episodes; }

    // Shows a file in the file manager (tests put their own in).
    using Revealer = std::function<bool(const QUrl&)>;
    void setRevealer(Revealer revealer) { m_revealer = std::move(revealer); }

    // The season button: marks every guide episode of the season watched, or all unwatched when
    // all are.
    Q_INVOKABLE void toggleSeason();
    // The card actions, by row of `episodes`; a row that is not there does nothing.
    Q_INVOKABLE void toggleWatched(int row);
    Q_INVOKABLE void open(int row);
    // Local files only: false, and nothing happens, for a server file or an episode without one.
    Q_INVOKABLE bool reveal(int row);
    Q_INVOKABLE void addFile(int row);
    // One file of the episode's allFiles, by its position there.
    Q_INVOKABLE void playPart(int row, int part);

Q_SIGNALS:
    void seasonChanged();

protected:
    void update() override;

private:
    const EpisodeCardInputs* card(int row) const;

    qint64 m_season = 1;
    QList<qint64> m_seasons;
    SeasonInputs m_inputs;
    EpisodeCardModel* m_episodes;
    Revealer m_revealer;
};
