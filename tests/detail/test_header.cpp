/*
 * Checks how HeaderFacts turns a title's stored framing, the interface settings and the artwork
 * into what the page header shows. One test calls the static framing() with bare lists. The others
 * bind a HeaderFacts to a fixture store holding two films, choose one with setEntryID(), then
 * change the store and read the same object again, so they also cover that it follows the store.
 */
#include "../browse/BrowseFixtures.h"
#include "detail/HeaderFacts.h"

#include <gtest/gtest.h>

// What the top of a title's page reads from the store: the backdrop's framing, the
// light-on-dark variant and the poster choices.
namespace {

using BrowseFixtures::film;

// The first number is the focal point, 0.5 when absent, and the second is the zoom, which is never
// below 1: a stored 0.6 reads as 1, while 1.4 is kept. Numbers after the second are ignored.
TEST(HeaderFramingTest, ReadsTheStoredList) {
    struct Case {
        const char* name;
        QList<double> stored;
        double focal;
        double zoom;
    };
    const Case cases[] = {
        {"none stored", {}, 0.5, 1},
        {"one number", {0.3}, 0.3, 1},
        {"a zoom below 1", {0.2, 0.6}, 0.2, 1},
        {"a zoom above 1", {0.7, 1.4}, 0.7, 1.4},
        {"extra numbers", {0.4, 1.2, 9}, 0.4, 1.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HeaderFacts::Framing f = HeaderFacts::framing(c.stored);
        EXPECT_DOUBLE_EQ(f.focal, c.focal);
        EXPECT_DOUBLE_EQ(f.zoom, c.zoom);
    }
}

class HeaderFactsTest : public BrowseFixtures::StoreFixture {
protected:
    // A film with a backdrop and a poster of its own, and one with neither.
    void SetUp() override {
        StoreFixture::SetUp();
        MediaEntry pictured = film(QStringLiteral("a"), QStringLiteral("Glass Orchard"));
        pictured.poster = QStringLiteral("https://images.test/a-poster.jpg");
        pictured.backdrop = QStringLiteral("https://images.test/a-backdrop.jpg");
        MediaEntry bare = film(QStringLiteral("b"), QStringLiteral("Lantern Street"));
        // Cleared explicitly, so that this film has no pictures whatever film() fills in.
        bare.poster.reset();
        bare.backdrop.reset();
        store->setEntries({pictured, bare});
    }
};

// The style is compared exactly, so a capital letter or a trailing space is enough to lose the
// modern look. The right style is still not sufficient: switching backdrops off, or a title
// without one, turns it off too.
TEST_F(HeaderFactsTest, ModernNeedsTheExactStyleAndABackdrop) {
    struct Case {
        const char* style;
        const char* entry;
        bool backdrops;
        bool hasBackdrop;
        bool modern;
    };
    const Case cases[] = {
        {"modern", "a", true, true, true},    {"classic", "a", true, true, false},
        {"Modern", "a", true, true, false},   {"modern ", "a", true, true, false},
        {"modern", "a", false, false, false}, // backdrops switched off
        {"modern", "b", true, false, false},  // no backdrop address
    };
    // One object serves all the cases, so each pass sets the style, the switch and the title
    // again; leaving one out would carry over the value of the case before.
    HeaderFacts facts(store.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 / %2 / %3").arg(c.style, c.entry).arg(c.backdrops).toStdString());
        store->setUiStyle(QString::fromLatin1(c.style));
        store->setShowsBackdrops(c.backdrops);
        facts.setEntryID(QString::fromLatin1(c.entry));
        EXPECT_EQ(facts.hasBackdrop(), c.hasBackdrop);
        EXPECT_EQ(facts.modern(), c.modern);
        EXPECT_EQ(facts.backdropURL().isEmpty(), !c.hasBackdrop);
    }
}

TEST_F(HeaderFactsTest, FollowsTheFramingTheStoreKeeps) {
    HeaderFacts facts(store.get());
    facts.setEntryID(QStringLiteral("a"));
    EXPECT_DOUBLE_EQ(facts.focal(), 0.5);
    EXPECT_DOUBLE_EQ(facts.zoom(), 1);
    // Counting starts after the title is chosen, so the change to the store alone has to raise it.
    // More than one signal is allowed.
    int changed = 0;
    QObject::connect(&facts, &EntryFacts::changed, [&] { ++changed; });
    // The stored zoom of 0.8 reads back as 1, so the lower limit also holds for values that arrive
    // through the store.
    store->setBackdropFraming({{QStringLiteral("a"), {0.25, 0.8}}});
    EXPECT_GE(changed, 1);
    EXPECT_DOUBLE_EQ(facts.focal(), 0.25);
    EXPECT_DOUBLE_EQ(facts.zoom(), 1);
}

TEST_F(HeaderFactsTest, ResettingACustomPosterGoesBackToTheTitlesOwn) {
    HeaderFacts facts(store.get());
    facts.setEntryID(QStringLiteral("a"));
    EXPECT_FALSE(facts.hasCustomPoster());
    EXPECT_EQ(facts.posterURL(), QUrl(QStringLiteral("https://images.test/a-poster.jpg")));

    // The custom poster is a plain local path, which has to come out as a file URL and take the
    // place of the title's own address.
    store->setCustomArtwork({{QStringLiteral("a"), QStringLiteral("/home/me/Pictures/orchard.png")}});
    EXPECT_TRUE(facts.hasCustomPoster());
    EXPECT_EQ(facts.posterURL(), QUrl::fromLocalFile(QStringLiteral("/home/me/Pictures/orchard.png")));

    // The reset goes through to the store: the entry is removed from its custom artwork, and the
    // title's own poster shows again.
    facts.resetPoster();
    EXPECT_FALSE(facts.hasCustomPoster());
    EXPECT_FALSE(store->customArtwork().contains(QStringLiteral("a")));
    EXPECT_EQ(facts.posterURL(), QUrl(QStringLiteral("https://images.test/a-poster.jpg")));
}

TEST_F(HeaderFactsTest, AnUnknownTitleShowsNothing) {
    HeaderFacts facts(store.get());
    // A known title comes first, so that a poster or backdrop left over from it would be noticed
    // once the ID no longer matches anything.
    facts.setEntryID(QStringLiteral("a"));
    facts.setEntryID(QStringLiteral("gone"));
    EXPECT_FALSE(facts.exists());
    EXPECT_FALSE(facts.hasBackdrop());
    EXPECT_FALSE(facts.modern());
    EXPECT_TRUE(facts.posterURL().isEmpty());
    facts.resetPoster(); // nothing to reset, nothing happens
    EXPECT_TRUE(store->customArtwork().isEmpty());
}

} // namespace
