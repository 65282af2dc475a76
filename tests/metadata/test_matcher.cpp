/*
 * Pins the score that decides how well a catalogue hit fits a title, then the raw texts of the
 * sources and the equality of candidates. A score starts from the two title keys: 1.0 if equal,
 * 0.86 for a prefix, 0.74 for containment, otherwise the shared words over the larger word count.
 * The gap in years then moves it, and the result is clamped at 1.0. Small helpers build candidates
 * and queries, so each case shows little more than its titles and years.
 */
#include "metadata/MetadataMatcher.h"
#include "metadata/MetadataProvider.h"

#include <gtest/gtest.h>

namespace {

// Sets only what a case needs; the id matters just where equal hits must be told apart.
MetadataCandidate hit(const QString& title, std::optional<QString> year = std::nullopt,
                      const QString& id = "x") {
    MetadataCandidate c;
    c.id = id;
    c.title = title;
    c.year = std::move(year);
    return c;
}

MetadataQuery query(const QString& title, std::optional<qint64> year = std::nullopt) {
    return MetadataQuery{title, year, MediaKind::Movie};
}

// The bound is inclusive: a score equal to the threshold passes.
bool accepted(double score) {
    return score >= MetadataMatcher::matchThreshold;
}

} // namespace

TEST(MetadataMatcherTest, ReferenceTable) {
    // The same year adds 0.12, one apart 0.03, two apart nothing, and three or more take off 0.28.
    // So a prefix far apart is 0.86 - 0.28 = 0.58, and one shared word of two in the same year is
    // 0.5 + 0.12 = 0.62.
    const struct {
        const char* candidate;
        std::optional<QString> candidateYear;
        const char* query;
        std::optional<qint64> queryYear;
        double score;
        bool accepted;
    } cases[] = {
        {"The Mosaic", "1999", "mosaic", 1999, 1.0, true},          // equal keys, same year (1.12 clamped)
        {"The Mosaic", std::nullopt, "Mosaic", 1999, 1.0, true},    // no year term
        {"Mosaic", "1999", "Mosaic", 2003, 0.72, true},             // 3 or more apart
        {"Alder Resurrection", "1997", "Alder", 1997, 0.98, true},  // prefix, same year
        {"Alder Resurrection", "1990", "Alder", 1997, 0.58, false}, // prefix, far apart
        {"Big Alder Show", "2001", "Alder", 2003, 0.74, true},      // containment, 2 apart
        {"Big Alder Show", "2000", "Alder", 2003, 0.46, false},     // containment, far apart
        {"red green blue", std::nullopt, "red blue", std::nullopt, 2.0 / 3.0, true},
        {"war peace", "2010", "peace time", 2010, 0.62, true}, // at the threshold
        {"war peace", "2010", "peace time", std::nullopt, 0.5, false},
        {"Hark", "1995", "Lunaris", 1995, 0.12, false},
        {"Hark", "1995", "Hark", 1996, 1.0, true}, // 1.03 clamped
        {"Hark", "1995", "Hark", 1997, 1.0, true}, // 2 apart changes nothing
    };
    for (const auto& c : cases) {
        const double s =
            MetadataMatcher::score(hit(c.candidate, c.candidateYear), query(c.query, c.queryYear));
        EXPECT_NEAR(s, c.score, 1e-9) << c.candidate << " / " << c.query;
        // Uses the raw score with no tolerance, unlike the line above, so a rounding error at the
        // threshold would show here.
        EXPECT_EQ(accepted(s), c.accepted) << c.candidate << " / " << c.query;
    }
}

TEST(MetadataMatcherTest, ThresholdItselfIsAccepted) {
    // One of two words shared plus the same year: exactly the threshold.
    const double s = MetadataMatcher::score(hit("war peace", "2010"), query("peace time", 2010));
    EXPECT_GE(s, MetadataMatcher::matchThreshold);
}

TEST(MetadataMatcherTest, EdgeCases) {
    // An empty key scores nothing, year or not.
    EXPECT_EQ(MetadataMatcher::score(hit("?!...", "1999"), query("Mosaic", 1999)), 0.0);
    // The empty query gets 0.0 and not the 0.12 that the matching year would add.
    EXPECT_EQ(MetadataMatcher::score(hit("Mosaic", "1999"), query("", 1999)), 0.0);
    // Containment works on characters, not words.
    EXPECT_NEAR(MetadataMatcher::score(hit("The Ivory Heist"), query("Iv")), 0.86, 1e-9);
    // "rie mo" runs across the word break in "eerie movie", so it counts as contained.
    EXPECT_NEAR(MetadataMatcher::score(hit("Eerie Movie"), query("rie mo")), 0.74, 1e-9);
    // Year text is read from its first four characters.
    EXPECT_NEAR(MetadataMatcher::score(hit("Lorn", "2004-2010"), query("Lorn", 2000)), 0.72, 1e-9);
    EXPECT_NEAR(MetadataMatcher::score(hit("Lorn", "2004\u20132010"), query("Lorn", 2000)), 0.72, 1e-9);
    // "20X4" is no number, so the year is left out; read as a year it would cost 0.28. The empty
    // text below behaves alike.
    EXPECT_NEAR(MetadataMatcher::score(hit("Lorn", "20X4"), query("Lorn", 1900)), 1.0, 1e-9);
    EXPECT_NEAR(MetadataMatcher::score(hit("Lorn", ""), query("Lorn", 1900)), 1.0, 1e-9);
    // Three digits still make a number: 199 is far from 2004, so 1.0 falls to 0.72.
    EXPECT_NEAR(MetadataMatcher::score(hit("Lorn", "199"), query("Lorn", 2004)), 0.72, 1e-9);
    // Repeated words count once.
    EXPECT_NEAR(MetadataMatcher::score(hit("war of war"), query("war peace")), 0.5, 1e-9);
}

TEST(MetadataMatcherTest, BestTakesTheFirstOfEqualScores) {
    EXPECT_FALSE(MetadataMatcher::best({}, query("Hark")));
    // "Hark Wave" is only a prefix match at 0.86, while b and c both reach 1.0, so the earlier of
    // the two must win.
    const QList<MetadataCandidate> hits{hit("Hark Wave", std::nullopt, "a"), hit("Hark", "1995", "b"),
                                        hit("Hark", "1995", "c"), hit("Lunaris", std::nullopt, "d")};
    const auto best = MetadataMatcher::best(hits, query("Hark", 1995));
    ASSERT_TRUE(best);
    EXPECT_EQ(best->first.id, "b");
    EXPECT_DOUBLE_EQ(best->second, 1.0);

    const auto poor = MetadataMatcher::best({hit("Lunaris")}, query("Hark"));
    ASSERT_TRUE(poor);
    EXPECT_EQ(poor->second, 0.0); // returned; the callers' threshold rejects it
}

TEST(MetadataSourceTest, RawValuesAreExactAndOrdered) {
    EXPECT_EQ(fromRaw<MetadataSource>(QStringLiteral("tmdb")), MetadataSource::TMDB);
    EXPECT_EQ(fromRaw<MetadataSource>(QStringLiteral("automatic")), MetadataSource::Automatic);
    // Matching is exact: another case, a label, an empty text or an added space finds no source.
    for (const char* other : {"TMDB", "Tmdb", "Cinemeta", "", "tv maze"})
        EXPECT_FALSE(fromRaw<MetadataSource>(QString::fromLatin1(other)).has_value()) << other;
    QStringList raws;
    // Also fixes the order of allMetadataSources, as the texts are compared as a list.
    for (MetadataSource s : allMetadataSources)
        raws.append(rawText(s));
    EXPECT_EQ(raws, (QStringList{"automatic", "cinemeta", "tvmaze", "tmdb"}));
}

TEST(MetadataCandidateTest, SourceLabelTakesPartInEqualityAndHash) {
    MetadataCandidate a{"1", "Dusk", QStringLiteral("2017"), std::nullopt, "", MediaKind::Show, std::nullopt};
    MetadataCandidate b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // Only the label changes, so it alone must account for both differences below.
    b.sourceLabel = QStringLiteral("TVmaze");
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));
}
