/*
 * Builds a large, repeatable media library and a matching volume of watch records for benchmarks
 * to work on. Everything is derived from loop counters and one fixed base date, with no randomness
 * and no clock, so two runs get equal data. The library holds 8,000 films with one file each and
 * 2,000 shows with 50 episodes each, 108,000 files in all.
 */
#include "GeneratedLibrary.h"

// Fixed and in UTC, so the generated dates depend on neither the day nor the time zone of the run.
const QDateTime kGeneratedBase(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);

namespace {

// A negative season or episode leaves that field unset, as for films. The size grows with the
// length of the name: 30 characters give 1,500,237,570 bytes.
MediaFileRef file(const QString& dir, const QString& name, qint64 season = -1, qint64 episode = -1) {
    MediaFileRef f;
    f.path = dir + QLatin1Char('/') + name;
    f.filename = name;
    f.sizeBytes = 1'500'000'000 + name.size() * 7919;
    if (season >= 0) f.season = season;
    if (episode >= 0) f.episode = episode;
    f.durationSeconds = 2580.5;
    return f;
}

} // namespace

LibraryDocument generatedLibrary() {
    LibraryDocument doc;
    doc.scannedFolders = {QStringLiteral("/media/films"), QStringLiteral("/media/shows")};
    for (int i = 0; i < 8000; ++i) {
        MediaEntry e;
        const QString title = QStringLiteral("Film Number %1").arg(i);
        e.id = QStringLiteral("movie:film number %1").arg(i);
        e.kind = MediaKind::Movie;
        e.parsedTitle = title;
        // Years run from 1950 to 2024 and then repeat, so film 75 is again from 1950. `year` below
        // uses the same formula and has to stay in step.
        e.parsedYear = 1950 + i % 75;
        e.metaID = QStringLiteral("cinemeta:tt%1").arg(1000000 + i);
        e.title = title;
        e.year = QString::number(1950 + i % 75);
        e.overview = QStringLiteral(
                         "A film about the number %1, told over one long night in a city that never sleeps.")
                         .arg(i);
        e.genres = {QStringLiteral("Drama"), QStringLiteral("Thriller")};
        // Ratings go from 6.5 to 9.4 in steps of 0.1.
        e.rating = 6.5 + (i % 30) / 10.0;
        e.voteCount = 1000 + i;
        e.poster = QStringLiteral("https://images.example/poster/%1.jpg").arg(i);
        e.backdrop = QStringLiteral("https://images.example/backdrop/%1.jpg").arg(i);
        e.cast = {QStringLiteral("Actor One"), QStringLiteral("Actor Two"), QStringLiteral("Actor Three")};
        e.runtime = QStringLiteral("118 min");
        e.files = {
            file(QStringLiteral("/media/films/%1").arg(title), title + QStringLiteral(" (1999) 1080p.mkv"))};
        // Replaces the fixed duration set by file() with 5400 to 8999 seconds.
        e.files.first().durationSeconds = 5400 + i % 3600;
        e.matchState = MatchState::Matched;
        e.addedAt = kGeneratedBase.addSecs(i * 60);
        doc.entries.append(e);
    }
    for (int i = 0; i < 2000; ++i) {
        MediaEntry e;
        const QString title = QStringLiteral("Series Number %1").arg(i);
        e.id = QStringLiteral("show:series number %1").arg(i);
        e.kind = MediaKind::Show;
        e.parsedTitle = title;
        e.metaID = QStringLiteral("tvmaze:%1").arg(i);
        e.title = title;
        e.year = QString::number(1990 + i % 30);
        e.overview = QStringLiteral("Five seasons of a series about the number %1.").arg(i);
        e.genres = {QStringLiteral("Drama")};
        e.rating = 8.1;
        e.poster = QStringLiteral("https://images.example/show/%1.jpg").arg(i);
        e.cast = {QStringLiteral("Lead Actor"), QStringLiteral("Second Lead")};
        // An episode and its file are appended together with the same season and number, so the
        // two lists run in parallel.
        for (int s = 1; s <= 5; ++s) {
            for (int n = 1; n <= 10; ++n) {
                EpisodeInfo ep;
                ep.season = s;
                ep.number = n;
                ep.title = QStringLiteral("Episode %1").arg(n);
                ep.overview = QStringLiteral("In which something happens in season %1.").arg(s);
                ep.thumbnail = QStringLiteral("https://images.example/ep/%1/%2/%3.jpg").arg(i).arg(s).arg(n);
                // Episodes of a season are a week apart; season 1 episode 1 falls on 2023-01-08.
                ep.airDate = kGeneratedBase.addDays(-(s * 365) + n * 7);
                ep.rating = 7.9;
                e.episodes.append(ep);
                // Numbers are padded to two digits, as in "Series Number 7 S01E02.mkv".
                e.files.append(file(QStringLiteral("/media/shows/%1/Season %2").arg(title).arg(s),
                                    QStringLiteral("%1 S%2E%3.mkv")
                                        .arg(title)
                                        .arg(s, 2, 10, QLatin1Char('0'))
                                        .arg(n, 2, 10, QLatin1Char('0')),
                                    s, n));
            }
        }
        e.matchState = MatchState::Matched;
        // Shows start from the same base as films but 90 seconds apart, so the times interleave
        // and the entries are not in order of addedAt.
        e.addedAt = kGeneratedBase.addSecs(i * 90);
        doc.entries.append(e);
    }
    // Later than every addedAt above, the last of which is under six days after the base.
    doc.lastScan = kGeneratedBase.addDays(30);
    return doc;
}

WatchState generatedWatchKeys() {
    WatchState w;
    for (int i = 0; i < 100000; ++i) {
        // The remainder spreads the 100,000 rounds evenly, 25,000 to each kind of record.
        switch (i % 4) {
        case 0:
            // i / 50 stays within the 2,000 generated shows, and season and episode within their 5
            // and 10. Combinations recur: rounds 0 and 20 both name show 0, season 1, episode 1,
            // so the 25,000 inserts cover 10,000 different episodes.
            w.watchedEpisodes.insert(WatchState::episodeKey(
                QStringLiteral("show:series number %1").arg(i / 50), 1 + i % 5, 1 + i % 10));
            break;
        case 1:
            w.watchedMovies.insert(QStringLiteral("movie:film number %1:1999").arg(i));
            break;
        case 2:
            // One arg() call fills both places marked %1.
            w.lastOpened.insert(QStringLiteral("/media/films/Film %1/Film %1.mkv").arg(i),
                                kGeneratedBase.addSecs(i));
            break;
        default:
            w.resume.insert(QStringLiteral("movie:film number %1:1999").arg(i),
                            PlaybackMark{0, 0, QStringLiteral("/media/films/Film %1/Film %1.mkv").arg(i),
                                         kGeneratedBase.addSecs(i), 1234.5, 6789.25});
        }
    }
    return w;
}
