/*
 * Checks how a title's poster, backdrop and framing are chosen, saved and turned into addresses.
 * The fixture starts a store over one movie that has a poster but no backdrop. Tests make a choice
 * through the store, then compare the resolved address, the choice in memory and its saved form:
 * posters go to the artwork file, backdrops and framing to the defaults. The last test resolves
 * references without a store, to see when the token is asked for.
 */
#include "AwaitTask.h"
#include "StoreTestSupport.h"
#include "store/ArtworkChoices.h"
#include "store/FileChooser.h"
#include "store/StoreInternal.h"

#include <QCoreApplication>

namespace {

class ArtworkTest : public StoreTest {
protected:
    std::unique_ptr<LibraryStore> store;
    MediaEntry title;

    void SetUp() override {
        StoreTest::SetUp();
        title = movie("m");
        title.title = "Ember";
        title.poster = "https://img.example/poster.jpg";
        LibraryDocument d;
        d.entries = {title};
        putJson(Persistence::libraryFile, d);
        store = started();
    }
};

// Keeps having no address apart from having an empty one, which a plain string could not.
std::optional<QString> text(const std::optional<QUrl>& url) {
    if (!url) return std::nullopt;
    return url->toString();
}

} // namespace

TEST_F(ArtworkTest, PosterAndBackdropAddresses) {
    const struct {
        std::optional<QString> custom;
        std::optional<QString> expected;
    } posters[] = {
        {std::nullopt, QString("https://img.example/poster.jpg")},
        {QString("/home/u/Pictures/ember.png"), QString("file:///home/u/Pictures/ember.png")},
        {QString("https://other.example/p.jpg"), QString("https://other.example/p.jpg")},
        {QString("https://bad host/%zz"), std::nullopt}, // no address, and no fallback either
    };
    // The rows share one store, so a row without a choice has to clear whatever came before it.
    for (const auto& c : posters) {
        if (c.custom)
            store->setArtwork(*c.custom, title);
        else
            store->clearArtwork(title);
        EXPECT_EQ(text(store->posterURL(title)), c.expected) << c.custom.value_or("none").toStdString();
    }
    // No backdrop: the poster stands in, and leads the options.
    EXPECT_EQ(text(store->backdropURL(title)), QString("https://img.example/poster.jpg"));
    MediaEntry s = show("s", {episode(1, 1), episode(1, 2), episode(1, 3)});
    s.backdrop = "https://img.example/b.jpg";
    s.episodes[0].thumbnail = "https://img.example/e1.jpg";
    s.episodes[1].thumbnail = "https://img.example/b.jpg";
    s.episodes[2].thumbnail = "https://img.example/e1.jpg";
    // The second episode repeats the show's backdrop and the third repeats the first episode's
    // image, so four addresses come down to two, with the backdrop leading.
    EXPECT_EQ(store->backdropOptions(s),
              (QStringList{"https://img.example/b.jpg", "https://img.example/e1.jpg"}));
    EXPECT_EQ(store->backdropOptions(title), QStringList{"https://img.example/poster.jpg"});
}

TEST_F(ArtworkTest, ReferencesAreStoredWithoutTheTokenAndGetItBack) {
    keychain.insert(StoreSecrets::plexTokenAccount, "secret");
    StoreSecrets::read(StoreSecrets::plexTokenAccount);
    // The server's address has to be known before the backdrop is resolved, because the token is
    // added back just to references on that server.
    store->setPlexBaseURL("https://plex.example:32400");
    store->setBackdrop("https://plex.example:32400/art/1?X-Plex-Token=secret", title);
    EXPECT_EQ(store->customBackdrops().value("m"), "https://plex.example:32400/art/1");
    const QVariantMap saved = defaults().value("customBackdrops").toMap();
    EXPECT_EQ(saved.value("m").toString(), "https://plex.example:32400/art/1");
    EXPECT_EQ(text(store->backdropURL(title)),
              QString("https://plex.example:32400/art/1?X-Plex-Token=secret"));
    store->clearBackdrop(title);
    // Clearing removes the entry itself; an empty string left under the id would fail here.
    EXPECT_TRUE(defaults().value("customBackdrops").toMap().isEmpty());
}

TEST_F(ArtworkTest, FramingByHandAndFromTheSaliencyResult) {
    EXPECT_EQ(store->framing(title), (QList<double>{0.5, 1.0}));
    store->setBackdropFraming(0.3, 0.5, title);
    EXPECT_EQ(store->framing(title), (QList<double>{0.3, 1.0})); // a zoom below 1 is stored as 1
    // The saved pair already holds the raised zoom, so the limit is applied before saving and not
    // just on reading.
    EXPECT_EQ(readNumberListMap(defaults().value("backdropFraming")).value("m"), (QList<double>{0.3, 1.0}));
    store->setBackdropFraming(0.3, 1.4, title);
    EXPECT_EQ(store->framing(title), (QList<double>{0.3, 1.4}));
    store->resetBackdropFraming(title);
    EXPECT_EQ(store->framing(title), (QList<double>{0.5, 1.0}));

    // The finite rows fit focus minus 0.13, held between 0.1 and 0.8: 0.88 gives 0.75 and 0.5
    // gives 0.37, while 0.15 would give 0.02 and is raised to 0.1, and 1.2 would give 1.07 and is
    // cut to 0.8. Not-a-number has to end at the lower limit.
    const struct {
        double focus, focal;
    } mapping[] = {{0.88, 0.75}, {0.15, 0.1}, {0.5, 0.37}, {1.2, 0.8}, {std::nan(""), 0.1}};
    for (const auto& c : mapping)
        EXPECT_NEAR(LibraryStore::focalFromSaliency(c.focus), c.focal, 1e-12) << c.focus;
}

// The store's one open-panel seam serves the image choices too.
TEST_F(ArtworkTest, ChoosingAFileUsesThePanelsPathAndSavesTheFile) {
    // Lives on the test's stack while the store is given its address, so the store is handed null
    // again at the end.
    AnsweringChooser chooser;
    store->setFileChooser(&chooser);
    chooser.answer = {QUrl::fromLocalFile("/home/u/ember.jpg")};
    awaitTask(store->chooseArtwork(title));
    ASSERT_EQ(chooser.panels.size(), 1);
    // A reference into the list of panels, used up before the next choice appends to that list and
    // may move its contents.
    const FileChooser::Panel& poster = chooser.panels[0];
    EXPECT_FALSE(poster.directories);
    EXPECT_FALSE(poster.multiple);
    EXPECT_EQ(poster.prompt, "Use Poster");
    EXPECT_EQ(poster.message, "Choose a poster for Ember.");
    ASSERT_EQ(poster.nameFilters.size(), 1) << "images only";
    EXPECT_TRUE(poster.nameFilters[0].startsWith("Images (") && poster.nameFilters[0].contains("*.jpg"));
    EXPECT_EQ(store->customArtwork().value("m"), "/home/u/ember.jpg");
    // The choice above is visible in memory at once; the flush makes sure it has reached the file
    // before that is read.
    Persistence::flush();
    EXPECT_EQ(saved<ArtworkMap>(Persistence::artworkFile).value_or(ArtworkMap()).value("m"),
              "/home/u/ember.jpg");

    chooser.answer = {QUrl::fromLocalFile("/home/u/coast.png")};
    awaitTask(store->chooseBackdropFile(title));
    EXPECT_EQ(chooser.panels.last().prompt, "Use Backdrop");
    EXPECT_EQ(chooser.panels.last().message, "Choose a backdrop for Ember.");
    EXPECT_EQ(store->customBackdrops().value("m"), "/home/u/coast.png");

    chooser.answer = {}; // cancelled
    awaitTask(store->chooseArtwork(title));
    awaitTask(store->chooseBackdropFile(title));
    EXPECT_EQ(store->customArtwork().value("m"), "/home/u/ember.jpg");
    EXPECT_EQ(store->customBackdrops().value("m"), "/home/u/coast.png");
    store->setFileChooser(nullptr);
}

TEST_F(ArtworkTest, AFramedTitleIsNotReframed) {
    store->setBackdropFraming(0.2, 1.0, title);
    // The task is held and not awaited; one round of events gives any work it queued a chance to
    // run before the framing is compared.
    auto task = store->autoFocusBackdropIfNeeded(title);
    QCoreApplication::processEvents();
    EXPECT_EQ(store->framing(title), (QList<double>{0.2, 1.0}));
}

// Setting and clearing a poster is on disk for the next start, whoever asked for it.
TEST_F(ArtworkTest, PosterChoicesOutliveTheStore) {
    const struct {
        ArtworkMap before;
        std::optional<QString> custom; // set, or cleared when none
    } steps[] = {
        {{}, QString("/home/u/ember.png")},
        {{{"m", "/home/u/old.png"}}, std::nullopt},
    };
    for (const auto& c : steps) {
        // The old store goes before the file is replaced, so it cannot save over the row's
        // starting choices.
        store.reset();
        putJson(Persistence::artworkFile, c.before);
        store = started();
        // Without this check the clearing row could pass merely because the old poster was never
        // loaded.
        ASSERT_EQ(store->customArtwork(), c.before);
        if (c.custom)
            store->setArtwork(*c.custom, title);
        else
            store->clearArtwork(title);
        // Saves are flushed before the store is dropped, so the next one reads the finished file.
        store->flushSaves();
        store.reset();
        store = started();
        // A missing id reads as an empty string, which is what the cleared row expects.
        EXPECT_EQ(store->customArtwork().value("m"), c.custom.value_or(QString()))
            << c.custom.value_or("none").toStdString();
    }
}

// The artwork choices alone: a reference resolves to a file, a web address, or the saved server's
// address with its token, and the token is asked for only then.
TEST(ArtworkChoicesTest, AReferenceAsksForTheTokenOnlyForTheSavedServer) {
    const QString base = "https://plex.example:32400";
    const struct {
        QString reference;
        std::optional<QString> expected;
        bool asksToken;
    } cases[] = {
        {"/home/u/ember.png", QString("file:///home/u/ember.png"), false},
        {"https://other.example/p.jpg", QString("https://other.example/p.jpg"), false},
        {"https://plex.example:32400/art/1", QString("https://plex.example:32400/art/1?X-Plex-Token=secret"),
         true},
        {"https://bad host/%zz", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference.toStdString());
        int asked = 0;
        const auto url = ArtworkChoices::resolve(c.reference, base, [&] {
            ++asked;
            return QStringLiteral("secret");
        });
        EXPECT_EQ(text(url), c.expected);
        // Checks whether the token was asked for, not how often. The malformed address gives no
        // result and must not ask either.
        EXPECT_EQ(asked > 0, c.asksToken);
    }
}
