/*
 * Checks the texts and flags that HeroFacts works out for one title. The HeroFactsRules tests call
 * its static functions with entries and watch states built on the spot, as tables of named cases,
 * so no store is involved. The HeroFactsTest tests put entries into the fixture's store, point one
 * HeroFacts object at a title with setEntryID, then change the store and read the getters again.
 * The object has to pick up those changes without being given the title anew.
 */
#include "../browse/BrowseFixtures.h"

#include "detail/HeroFacts.h"

using namespace BrowseFixtures;

namespace {

// Passed to resumeCaption as the present moment, so that what counts as aired is judged against
// the fixtures' reference time and not against a clock read here.
const QDateTime now = referenceNow;

// The facts line as one string: pieces joined by spaces, symbols as [name], warnings as !text.
QString line(const MediaEntry& entry) {
    QStringList out;
    for (const HeroFacts::MetaPiece& piece : HeroFacts::metaPieces(entry)) {
        // The role is written into the string so that one comparison covers it too: a star that
        // arrived as plain text would read "star.fill" and not "[star.fill]", and the case would
        // fail.
        switch (piece.role) {
        case HeroFacts::MetaPiece::Role::Text:
            out.append(piece.text);
            break;
        case HeroFacts::MetaPiece::Role::Symbol:
            out.append(QLatin1Char('[') + piece.text + QLatin1Char(']'));
            break;
        case HeroFacts::MetaPiece::Role::Warning:
            out.append(QLatin1Char('!') + piece.text);
            break;
        }
    }
    // A piece with empty text would leave a doubled, leading or trailing space here, so the exact
    // comparisons also catch pieces that should have been left out.
    return out.join(QLatin1Char(' '));
}

// Builds a show whose guide lists the given (season, number) pairs in the order given. The id
// doubles as the title.
MediaEntry guideShow(const QString& id, const QList<std::pair<qint64, qint64>>& episodes) {
    QList<EpisodeInfo> guide;
    for (const auto& [season, number] : episodes)
        guide.append(episode(season, number));
    MediaEntry e = Records::show(id, guide);
    e.title = id;
    // The show cases expect no warning piece, so the state is set by hand. The film made with
    // Records::movie further down is left as it comes and does get the warning.
    e.matchState = MatchState::Matched;
    return e;
}

TEST(HeroFactsRules, ResumeCaptionNamesTheEpisodeToGoOnWithOrSaysPlay) {
    // The guide has gaps, from S1 E2 to S2 E4 and from S2 E5 to S10 E12, so a caption made by
    // counting one up from the last watched episode would be wrong.
    MediaEntry show = guideShow(QStringLiteral("s"), {{1, 1}, {1, 2}, {2, 4}, {2, 5}, {10, 12}});
    const QString id = show.id;
    MediaEntry movie = film(QStringLiteral("m"), QStringLiteral("Copper Tide"));

    struct Case {
        const char* name;
        // Points at the locals above, which therefore have to outlive the table.
        const MediaEntry* entry;
        std::function<void(WatchState&)> watch;
        QString caption;
    };
    // Marks the first count episodes of the show as watched. The list repeats the guide of the
    // show above and must stay in step with it, and count may be at most 5, its length. With 4,
    // S10 E12 is the one episode left; with 5, nothing is left and the caption falls back to
    // "Play".
    const auto watchedUpTo = [id](WatchState& w, int count) {
        const QList<std::pair<qint64, qint64>> order{{1, 1}, {1, 2}, {2, 4}, {2, 5}, {10, 12}};
        for (int i = 0; i < count; ++i)
            w.watchedEpisodes.insert(WatchState::episodeKey(id, order[i].first, order[i].second));
    };
    const Case cases[] = {
        {"resume mark on an unwatched episode", &show,
         [id](WatchState& w) {
             // Nothing is watched in this case, so the first unwatched episode would be S1 E1. The
             // expected S2 E5 shows that the mark goes first.
             PlaybackMark m = mark(600, 2400);
             m.season = 2;
             m.episode = 5;
             w.resume.insert(id, m);
         },
         QStringLiteral("Resume S2 \u00B7 E5")},
        {"no mark: first unwatched aired episode", &show, [&](WatchState& w) { watchedUpTo(w, 1); },
         QStringLiteral("Resume S1 \u00B7 E2")},
        {"numbers without leading zeros", &show, [&](WatchState& w) { watchedUpTo(w, 4); },
         QStringLiteral("Resume S10 \u00B7 E12")},
        {"finished show", &show, [&](WatchState& w) { watchedUpTo(w, 5); }, QStringLiteral("Play")},
        {"movie with a resume point", &movie,
         [](WatchState& w) { w.resume.insert(QStringLiteral("m"), mark(1200, 6000)); },
         QStringLiteral("Play")},
        {"unwatched movie", &movie, [](WatchState&) {}, QStringLiteral("Play")},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty state, or the episodes watched in one would change the
        // caption of the next.
        WatchState w;
        c.watch(w);
        EXPECT_EQ(HeroFacts::resumeCaption(*c.entry, w, now), c.caption) << c.name;
    }
}

TEST(HeroFactsRules, MetaLinePiecesFollowTheTitle) {
    const auto movie = [](std::optional<QString> year, QStringList genres, std::optional<QString> runtime,
                          std::optional<double> rating) {
        MediaEntry e = film(QStringLiteral("m"), QStringLiteral("Glass Orchard"));
        e.year = year;
        e.genres = genres;
        e.runtime = runtime;
        e.rating = rating;
        return e;
    };
    // Seasons 0, 1 and 2 in the guide, 3 only from a numbered file; a file without a season.
    MediaEntry show = guideShow(QStringLiteral("s"), {{0, 1}, {0, 2}, {1, 1}, {1, 2}, {1, 3}, {2, 1}});
    show.year = QStringLiteral("2020");
    show.genres = {QStringLiteral("Drama"), QStringLiteral("Mystery")};
    // Set so that the show case can prove it is left out: the expected line has no "45m".
    show.runtime = QStringLiteral("45m");
    // Season 3 is known from this file alone and still counts, while season 0 does not: 1, 2 and 3
    // make "3 seasons". The episode count takes the six guide entries and ignores the file's
    // S03E01.
    show.files = {Records::file(QStringLiteral("/s/S03E01.mkv"), 3, 1),
                  Records::file(QStringLiteral("/s/extra.mkv"))};
    MediaEntry specials = guideShow(QStringLiteral("sp"), {{0, 1}, {0, 2}, {0, 3}});
    // A numbered file in season 0 adds neither a season nor an episode: the line stays at 0
    // seasons and the guide's 3 episodes.
    specials.files = {Records::file(QStringLiteral("/sp/S00E04.mkv"), 0, 4)};
    MediaEntry unmatched = Records::movie(QStringLiteral("u"));
    unmatched.rating = 6.0;

    // Two ratings pin the rounding. 8.25 is exact in binary, and the tie goes to the even digit,
    // 8.2; 9.95 is stored slightly below its decimal value and gives 9.9. Rounding the decimal
    // text half up would give 8.3 and 10.0.
    const struct {
        const char* name;
        MediaEntry entry;
        QString line;
    } cases[] = {
        {"everything a film has",
         movie(QStringLiteral("2019"), {"Drama", "Mystery"}, QStringLiteral("1h 52m"), 8.25),
         QStringLiteral("2019 · Drama · 1h 52m · [star.fill] 8.2")},
        {"no year: starts with a dot", movie(std::nullopt, {"Drama"}, std::nullopt, std::nullopt),
         QStringLiteral("· Drama")},
        {"year alone", movie(QStringLiteral("1987"), {}, std::nullopt, std::nullopt), QStringLiteral("1987")},
        {"rating 9.95 rounds as C does", movie(std::nullopt, {}, std::nullopt, 9.95),
         QStringLiteral("· [star.fill] 9.9")},
        {"whole rating keeps one digit", movie(std::nullopt, {}, QStringLiteral("90m"), 7),
         QStringLiteral("· 90m · [star.fill] 7.0")},
        {"show: numbered seasons, every episode, no runtime", show,
         QStringLiteral("2020 · Drama · 3 seasons · 6 episodes")},
        {"show of specials only", specials, QStringLiteral("· 0 seasons · 3 episodes")},
        {"unmatched film", unmatched, QStringLiteral("· [star.fill] 6.0 · !no metadata match")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(line(c.entry), c.line) << c.name;
}

TEST(HeroFactsRules, LogoOnlyWhenSwitchedOnAndTheTextIsAURL) {
    const struct {
        const char* name;
        bool on;
        // Absent and empty are different inputs, and both have to end without a URL.
        std::optional<QString> logo;
        // QUrl's default tolerant parsing would accept a blank or angle brackets in the path by
        // encoding them, so the two rejected texts call for a stricter reading.
        std::optional<QUrl> url;
    } cases[] = {
        {"switched off", false, QStringLiteral("https://img.example/logo.png"), std::nullopt},
        {"no logo", true, std::nullopt, std::nullopt},
        {"empty logo", true, QString(), std::nullopt},
        {"not a URL", true, QStringLiteral("https://img.example/a logo.png"), std::nullopt},
        {"bad characters", true, QStringLiteral("http://img.example/<logo>"), std::nullopt},
        {"web logo", true, QStringLiteral("https://img.example/logo.png"),
         QUrl(QStringLiteral("https://img.example/logo.png"))},
        {"file logo", true, QStringLiteral("file:///cache/logo.png"),
         QUrl(QStringLiteral("file:///cache/logo.png"))},
    };
    for (const auto& c : cases) {
        MediaEntry e = film(QStringLiteral("m"), QStringLiteral("Glass Orchard"));
        e.logo = c.logo;
        EXPECT_EQ(HeroFacts::logoURL(e, c.on), c.url) << c.name;
    }
}

TEST(HeroFactsRules, WatchlistLabelByStateAndHover) {
    // Hovering matters only for a title on the list; off the list both rows expect the same symbol
    // and text.
    const struct {
        bool onList;
        bool hovering;
        HeroFacts::WatchlistLabel label;
    } cases[] = {
        {false, false, {"bookmark", "Add to watchlist"}},
        {false, true, {"bookmark", "Add to watchlist"}},
        {true, false, {"bookmark.fill", "Added"}},
        {true, true, {"bookmark.slash.fill", "Remove"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeroFacts::watchlistLabel(c.onList, c.hovering), c.label) << c.onList << c.hovering;
}

// The facts of one title as the page reads them from the store, following its changes.
class HeroFactsTest : public StoreFixture {};

TEST_F(HeroFactsTest, FactsOfATitleFollowTheStore) {
    MediaEntry show = series(QStringLiteral("s1"), QStringLiteral("Harbour of Salt"), 3,
                             QStringLiteral("2020"), {"Drama", "Mystery", "Comedy", "Crime"});
    show.overview = QStringLiteral("A harbour town keeps its secrets.");
    MediaEntry bare = Records::movie(QStringLiteral("m1"));
    bare.parsedTitle = QStringLiteral("glass orchard");
    bare.files.clear();
    store->setEntries({show, bare});

    HeroFacts facts(store.get());
    int changed = 0;
    // Connected before the title is chosen, so that choosing it is counted as well.
    QObject::connect(&facts, &HeroFacts::changed, [&changed] { ++changed; });
    facts.setEntryID(QStringLiteral("s1"));
    EXPECT_TRUE(facts.exists());
    EXPECT_EQ(facts.displayTitle(), QStringLiteral("Harbour of Salt"));
    EXPECT_EQ(facts.kindLabel(), QStringLiteral("SERIES"));
    // The entry carries four genres; the fourth, Crime, is cut.
    EXPECT_EQ(facts.genres(), (QStringList{"Drama", "Mystery", "Comedy"}));
    EXPECT_TRUE(facts.showsChips());
    EXPECT_EQ(facts.matchLinkText(), QStringLiteral("Not the right title?"));
    EXPECT_FALSE(facts.matchLinkWarns());
    // Quotes the name read from disk, in lower case, and not the catalogue title shown above.
    EXPECT_EQ(facts.matchLinkHelp(), QStringLiteral("Read from disk as “harbour of salt”"));
    EXPECT_EQ(facts.resumeCaption(), QStringLiteral("Resume S1 \u00B7 E1"));
    EXPECT_EQ(facts.watchedToggleText(), QStringLiteral("Mark watched"));
    EXPECT_TRUE(facts.hasFiles());
    // The member version hands each piece out as a map with the role as a word, unlike the static
    // metaPieces used by line(), which has an enum.
    const QVariantMap first = facts.metaPieces().first().toMap();
    EXPECT_EQ(first.value(QStringLiteral("text")), QStringLiteral("2020"));
    EXPECT_EQ(first.value(QStringLiteral("role")), QStringLiteral("text"));

    // The store's own changes: all watched, on the watchlist, filed in a folder.
    store->toggleWatched(show);
    EXPECT_EQ(facts.watchedToggleText(), QStringLiteral("Mark unwatched"));
    EXPECT_EQ(facts.resumeCaption(), QStringLiteral("Play"));
    EXPECT_FALSE(facts.onWatchlist());
    store->toggleWatchlist(show);
    EXPECT_TRUE(facts.onWatchlist());
    fileIn(QStringLiteral("Sunday"), {QStringLiteral("s1")}, false);
    EXPECT_EQ(facts.folders(), QStringList{QStringLiteral("Sunday")});
    // Choosing the title and the three store changes make four. It is a lower bound, so a change
    // announced twice does no harm.
    EXPECT_GE(changed, 4);

    // An unmatched title without a catalogue title, genres, folders or files.
    facts.setEntryID(QStringLiteral("m1"));
    EXPECT_EQ(facts.displayTitle(), QStringLiteral("glass orchard"));
    EXPECT_EQ(facts.kindLabel(), QStringLiteral("MOVIE"));
    EXPECT_FALSE(facts.showsChips());
    EXPECT_EQ(facts.matchLinkText(), QStringLiteral("Find a match"));
    EXPECT_TRUE(facts.matchLinkWarns());
    EXPECT_FALSE(facts.hasFiles());
    EXPECT_TRUE(facts.overview().isEmpty());

    // A folder alone brings the chips row.
    fileIn(QStringLiteral("Later"), {QStringLiteral("m1")}, false);
    EXPECT_TRUE(facts.showsChips());
}

TEST_F(HeroFactsTest, SwitchingLogosOnReadsTheSettingAgain) {
    MediaEntry e = film(QStringLiteral("m1"), QStringLiteral("Glass Orchard"));
    e.logo = QStringLiteral("https://img.example/logo.png");
    store->setEntries({e});
    HeroFacts facts(store.get());
    facts.setEntryID(QStringLiteral("m1"));
    // The test needs the setting to be off at the start, or switching it on would prove nothing.
    EXPECT_FALSE(facts.usesLogo());
    // setEntryID is not called again after this, so the new value can reach the facts only through
    // the store's change.
    store->setUsesTitleLogos(true);
    EXPECT_TRUE(facts.usesLogo());
    EXPECT_EQ(facts.logoURL(), QUrl(QStringLiteral("https://img.example/logo.png")));
    store->setUsesTitleLogos(false);
    EXPECT_FALSE(facts.usesLogo());
}

} // namespace
