/*
 * Checks what stands below the head of a title's page: extras, cast, file rows and related titles.
 * Static text helpers are tested with tables; the objects behind the lists are built on the
 * fixture's store, pointed at a title with setEntryID and read back after the store changes.
 * Extras are looked up asynchronously, so ExtrasTaskTest swaps in PendingLookups, where each
 * lookup waits at a gate until the test calls answer(). That lets a test fix the order in which
 * answers arrive and see which of them reach the list. The last test uses the real lookup on files
 * in a temporary directory.
 */
#include "../browse/BrowseFixtures.h"

#include "detail/ExtrasList.h"
#include "detail/FileRows.h"
#include "detail/RelatedTitles.h"
#include "store/PlayRequest.h"

#include <QAbstractItemModelTester>
#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QSignalSpy>

#include <map>
#include <memory>

using namespace BrowseFixtures;

// The lower sections of a title's page: extras, cast, files and related titles.
namespace {

// The id is also the title and the file name, so a request or row can be traced back to its
// feature by any of them. The tests here do not create the file itself.
SpecialFeature feature(const QString& id, SpecialFeature::Kind kind = SpecialFeature::Kind::Trailer,
                       std::optional<double> seconds = std::nullopt) {
    SpecialFeature f;
    f.id = id;
    f.title = id;
    f.kind = kind;
    f.durationSeconds = seconds;
    f.url = QUrl::fromLocalFile(QStringLiteral("/extras/") + id + QStringLiteral(".mkv"));
    return f;
}

// Keeps the order of the features, so comparing the result checks the order as well as the
// contents.
QStringList ids(const QList<SpecialFeature>& features) {
    QStringList out;
    for (const SpecialFeature& f : features)
        out.append(f.id);
    return out;
}

TEST(SpecialFeatureTexts, KindLabels) {
    using K = SpecialFeature::Kind;
    // The label of Other is "Extra", so labels can't be derived from the names of the enum values.
    const std::pair<K, const char*> cases[] = {
        {K::Featurette, "Featurette"},
        {K::BehindTheScenes, "Behind the Scenes"},
        {K::DeletedScene, "Deleted Scene"},
        {K::Interview, "Interview"},
        {K::Scene, "Scene"},
        {K::Short, "Short"},
        {K::Trailer, "Trailer"},
        {K::Other, "Extra"},
    };
    for (const auto& [kind, label] : cases)
        EXPECT_EQ(ExtrasList::kindLabel(kind), QString::fromUtf8(label)) << label;
}

TEST(SpecialFeatureTexts, CaptionAddsTheDurationOnlyWhenThereIsOne) {
    using K = SpecialFeature::Kind;
    const struct {
        K kind;
        // Zero and negative lengths count as unknown, like nullopt: 0 gives plain "Featurette" and
        // -30 plain "Scene". Of the known ones, 45 * 60 seconds read "45m", 3600 read "1h" without
        // a "0m", and 5400 read "1h 30m".
        std::optional<double> seconds;
        // The middle dot takes two bytes in UTF-8, so the text has to go through fromUtf8; read as
        // Latin-1 it would become two characters and match nothing.
        const char* caption;
    } cases[] = {
        {K::Trailer, std::nullopt, "Trailer"},
        {K::Featurette, 0, "Featurette"},
        {K::Scene, -30, "Scene"},
        {K::Interview, 45 * 60, "Interview · 45m"},
        {K::Short, 3600, "Short · 1h"},
        {K::Other, 5400, "Extra · 1h 30m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtrasList::caption(feature(QStringLiteral("x"), c.kind, c.seconds)),
                  QString::fromUtf8(c.caption))
            << c.caption;
}

TEST(FileTexts, EpisodeBadgeNeedsBothNumbers) {
    const struct {
        // Season 0 is a real number here: {0, 1} gives "S00E01". The badge must therefore test
        // whether a value is present and not whether it is non-zero. Two digits are the minimum
        // width, not a limit, as "S12E103" shows.
        std::optional<qint64> season, episode;
        const char* badge;
    } cases[] = {
        {1, 5, "S01E05"}, {1, std::nullopt, ""}, {std::nullopt, 3, ""}, {std::nullopt, std::nullopt, ""},
        {0, 1, "S00E01"}, {12, 103, "S12E103"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileRows::badge(Records::file(QStringLiteral("/a.mkv"), c.season, c.episode)),
                  QString::fromUtf8(c.badge))
            << c.badge;
}

TEST(FileTexts, DurationWhenKnownElseSize) {
    MediaFileRef f = Records::file(QStringLiteral("/a.mkv"));
    // Sizes use decimal units: 1,500,000,000 bytes are 1.5 GB, where units of 1024 would give
    // about 1.4.
    f.sizeBytes = 1'500'000'000;
    EXPECT_EQ(FileRows::detail(f), QStringLiteral("1.5 GB"));
    // A length of zero is treated as not known, so the size stays.
    f.durationSeconds = 0;
    EXPECT_EQ(FileRows::detail(f), QStringLiteral("1.5 GB"));
    // 7500 seconds in all: two hours and 300 seconds, shown as "2h 5m". A usable length replaces
    // the size.
    f.durationSeconds = 2 * 3600 + 5 * 60;
    EXPECT_EQ(FileRows::detail(f), QStringLiteral("2h 5m"));
}

TEST(FileTexts, TotalAddsEveryFileAndSaysZeroForNone) {
    EXPECT_EQ(FileRows::totalSizeText({}), QStringLiteral("Zero KB"));
    MediaFileRef a = Records::file(QStringLiteral("/a.mkv")), b = Records::file(QStringLiteral("/b.mkv"));
    a.sizeBytes = 1'000'000'000;
    b.sizeBytes = 500'000'000;
    b.durationSeconds = 3000; // a known duration does not take the file out of the total
    EXPECT_EQ(FileRows::totalSizeText({a, b}), QStringLiteral("1.5 GB"));
}

TEST(RelatedTexts, SharedGenres) {
    // The genres of the title whose page is open; each case supplies the other title.
    const QStringList shown{"Drama", "Mystery", "Comedy", "Thriller"};
    const struct {
        QStringList genres;
        // Stands in when no genre is shared, as with 1994 below. When one is shared the year is
        // left out, and with neither the caption is empty.
        std::optional<QString> year;
        const char* caption;
    } cases[] = {
        // The other title's order, first two only.
        {{"Thriller", "Western", "Comedy", "Drama"}, QStringLiteral("2001"), "Thriller · Comedy"},
        {{"Mystery"}, QStringLiteral("2001"), "Mystery"},
        {{"Western", "drama"}, QStringLiteral("1994"), "1994"}, // exact comparison
        {{"Western"}, std::nullopt, ""},
        {{}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        MediaEntry other = film(QStringLiteral("o"), QStringLiteral("Other"));
        other.genres = c.genres;
        other.year = c.year;
        EXPECT_EQ(RelatedTitles::sharedGenres(shown, other), QString::fromUtf8(c.caption)) << c.caption;
    }
}

class LowerSectionsTest : public StoreFixture {};

TEST_F(LowerSectionsTest, CastShowsTheFirstEightNames) {
    MediaEntry big = film(QStringLiteral("f1"), QStringLiteral("Glass Orchard"));
    // Ten names, two more than are shown, so the cut after "Actor 8" can be seen.
    for (int i = 1; i <= 10; ++i)
        big.cast.append(QStringLiteral("Actor %1").arg(i));
    MediaEntry few = film(QStringLiteral("f2"), QStringLiteral("Copper Tide"));
    few.cast = {QStringLiteral("Ada"), QStringLiteral("Bo")};
    store->setEntries({big, few, film(QStringLiteral("f3"), QStringLiteral("Saltmarsh"))});

    CastNames cast(store.get());
    cast.setEntryID(QStringLiteral("f1"));
    EXPECT_EQ(cast.names(), big.cast.mid(0, 8));
    // The same object moves from eight names to two and then to none, so names left over from the
    // title before would show up.
    cast.setEntryID(QStringLiteral("f2"));
    EXPECT_EQ(cast.names(), few.cast);
    cast.setEntryID(QStringLiteral("f3"));
    EXPECT_TRUE(cast.names().isEmpty());
}

TEST_F(LowerSectionsTest, FileRowsFollowTheTitle) {
    MediaEntry show = series(QStringLiteral("s1"), QStringLiteral("Harbour of Salt"), 2);
    // Has a season but no episode number, so its row gets no badge.
    MediaFileRef extra = Records::file(QStringLiteral("/shows/s1/Harbour.Special.mkv"), 1, std::nullopt);
    extra.sizeBytes = 200'000'000;
    // 1500 seconds make the row read "25m" in place of its size, while its 200 MB still go into
    // the total.
    extra.durationSeconds = 1500;
    show.files.append(extra);
    MediaEntry empty = film(QStringLiteral("f1"), QStringLiteral("Glass Orchard"));
    empty.files.clear();
    store->setEntries({show, empty});

    FileRows rows(store.get());
    // In fatal mode the tester aborts the run as soon as the model's signals and contents
    // disagree. It is attached before the first title is set and so watches every change that
    // follows.
    QAbstractItemModelTester tester(rows.files(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    rows.setEntryID(QStringLiteral("s1"));
    ASSERT_EQ(rows.count(), 3);
    // Two episodes of 800 MB and the 200 MB special make 1800 MB, shown as 1.8 GB.
    EXPECT_EQ(rows.totalSize(), QStringLiteral("1.8 GB"));
    const FileRowModel* model = rows.files();
    const auto role = [&](int row, int r) { return model->data(model->index(row), r); };
    EXPECT_EQ(role(0, FileRowModel::BadgeRole).toString(), QStringLiteral("S01E01"));
    EXPECT_EQ(role(0, FileRowModel::DetailRole).toString(), QStringLiteral("800 MB"));
    EXPECT_EQ(role(2, FileRowModel::FilenameRole).toString(), QStringLiteral("Harbour.Special.mkv"));
    EXPECT_EQ(role(2, FileRowModel::BadgeRole).toString(), QString());
    EXPECT_EQ(role(2, FileRowModel::DetailRole).toString(), QStringLiteral("25m"));

    // A file added to the title comes in as a row of its own.
    QSignalSpy inserted(rows.files(), &QAbstractItemModel::rowsInserted);
    // The new file must arrive as a single insertion. A reset would make an attached view drop all
    // its rows and build them again.
    QSignalSpy reset(rows.files(), &QAbstractItemModel::modelReset);
    show.files.append(Records::file(QStringLiteral("/shows/s1/S01E03.mkv"), 1, 3));
    store->setEntries({show, empty});
    EXPECT_EQ(rows.count(), 4);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(reset.count(), 0);

    rows.setEntryID(QStringLiteral("f1"));
    EXPECT_EQ(rows.count(), 0);
    EXPECT_EQ(rows.totalSize(), QStringLiteral("Zero KB"));
}

TEST_F(LowerSectionsTest, RevealAsksTheFileManagerForLocalFilesOnly) {
    MediaEntry e = film(QStringLiteral("f1"), QStringLiteral("Glass Orchard"));
    // The file belongs to the title but lives on a server, so there is nothing a file manager
    // could show.
    MediaFileRef server =
        Records::file(QStringLiteral("https://plex.example:32400/library/parts/7/file.mkv"));
    e.files.append(server);
    store->setEntries({e});
    QList<QUrl> asked;
    // setRevealer is static, so this replacement holds for every FileRows and not just the one
    // below. The lambda keeps a reference to the local list.
    FileRows::setRevealer([&](const QUrl& url) {
        asked.append(url);
        return true;
    });
    FileRows rows(store.get());
    rows.setEntryID(QStringLiteral("f1"));
    // Three refusals and successes are told apart here: a server file of the title, a local path
    // that is not one of the title's files, and the title's own local file. Just the last may
    // reach the revealer.
    EXPECT_FALSE(rows.reveal(server.path));
    EXPECT_FALSE(rows.reveal(QStringLiteral("/not/a/file/of/this/title.mkv")));
    EXPECT_TRUE(rows.reveal(e.files.first().path));
    // Taken out before the list it refers to goes out of scope. The checks above are EXPECTs,
    // which do not leave the function when they fail, so this line is still reached.
    FileRows::setRevealer({});
    EXPECT_EQ(asked, QList<QUrl>{QUrl::fromLocalFile(e.files.first().path)});
}

TEST_F(LowerSectionsTest, RelatedTitlesAreTheStoresWithTheirCaptions) {
    QList<MediaEntry> titles;
    titles.append(film(QStringLiteral("shown"), QStringLiteral("Glass Orchard"), QStringLiteral("2019"),
                       {"Drama", "Mystery"}));
    // Twenty candidates, more than the 14 that fit. Odd ones carry Mystery and Drama, in the
    // reverse of the shown title's order; even ones carry Drama alone.
    for (int i = 1; i <= 20; ++i)
        titles.append(film(QStringLiteral("r%1").arg(i), QStringLiteral("Related %1").arg(i),
                           QString::number(2000 + i),
                           i % 2 ? QStringList{"Mystery", "Drama"} : QStringList{"Drama"}));
    titles.append(
        film(QStringLiteral("apart"), QStringLiteral("Apart"), QStringLiteral("1990"), {"Western"}));
    store->setEntries(titles);

    RelatedTitles related(store.get());
    QAbstractItemModelTester tester(related.titles(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    related.setEntryID(QStringLiteral("shown"));
    // The store's own answer, with the same limit, is the yardstick: the model must neither choose
    // nor sort for itself.
    const QList<MediaEntry> expected = store->related(*store->entry(QStringLiteral("shown")), 14);
    ASSERT_EQ(related.count(), 14);
    RelatedTitleModel* model = related.titles();
    for (int row = 0; row < model->rowCount(); ++row) {
        const MediaEntry& other = expected.at(row);
        EXPECT_EQ(model->data(model->index(row), CardRoles::EntryID).toString(), other.id);
        EXPECT_NE(other.id, QStringLiteral("shown"));
        // The caption follows the other title's order, so two shared genres read "Mystery · Drama"
        // although the shown title lists Drama first.
        EXPECT_EQ(model->data(model->index(row), RelatedTitleModel::SharedGenresRole).toString(),
                  other.genres.size() == 2 ? QStringLiteral("Mystery · Drama") : QStringLiteral("Drama"));
    }

    // The shown title's genres change what every caption says.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    MediaEntry shown = titles.first();
    // Drama goes, so Mystery is the one genre the odd titles still share, and the even ones share
    // nothing.
    shown.genres = {"Mystery", "Comedy"};
    titles.first() = shown;
    store->setEntries(titles);
    EXPECT_FALSE(changed.isEmpty());
    // The loop goes by the present row count, not 14, because the even titles no longer belong in
    // the list.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString id = model->data(model->index(row), CardRoles::EntryID).toString();
        EXPECT_EQ(model->data(model->index(row), RelatedTitleModel::SharedGenresRole).toString(),
                  QStringLiteral("Mystery"))
            << id.toStdString();
    }

    // A title without genres has none.
    related.setEntryID(QStringLiteral("apart"));
    // Its one genre, Western, is carried by no other title in this library, so nothing is related
    // to it.
    EXPECT_EQ(related.count(), 0);
}

// Lookups that answer when the test says, one per title.
class PendingLookups {
public:
    // The returned function refers to this object, which must therefore still exist whenever a
    // lookup starts. Each call copies what it needs, queues a gate under the title's id, counts
    // itself and then waits.
    ExtrasList::Lookup lookup() {
        return [this](MediaEntry entry) -> QCoro::Task<QList<SpecialFeature>> {
            // Nothing of the lambda is touched after the wait: it may be gone by then.
            const QString id = entry.id;
            // Taken when the lookup starts, so changing answers later has no effect on one already
            // waiting. A title without an entry gets an empty list.
            const QList<SpecialFeature> answer = answers.value(id);
            // A QPromise can't be copied, so the queue and the waiting lookup share it through the
            // pointer.
            auto gate = std::make_shared<QPromise<void>>();
            gate->start();
            const QFuture<void> opened = gate->future();
            // Added at the end, which keeps the gates in starting order; answer() takes from the
            // front.
            m_gates[id].push_back(gate);
            ++started[id];
            co_await opened;
            co_return answer;
        };
    }
    // Lets the oldest waiting lookup of the title answer.
    void answer(const QString& id) {
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_FALSE(m_gates[id].empty()) << id.toStdString();
        // Copied out before the erase, so that a reference to the promise remains when finish() is
        // called.
        std::shared_ptr<QPromise<void>> gate = m_gates[id].front();
        m_gates[id].erase(m_gates[id].begin());
        gate->finish();
        // Runs the event loop for a moment, so the lookup can resume and its result can reach the
        // list before the test looks.
        spinFor(20);
    }

    QHash<QString, QList<SpecialFeature>> answers;
    // Counts every lookup begun for a title, whether or not its answer is used.
    QHash<QString, int> started;

private:
    std::map<QString, std::vector<std::shared_ptr<QPromise<void>>>> m_gates;
};

class ExtrasTaskTest : public StoreFixture {
protected:
    PendingLookups lookups;
    std::unique_ptr<ExtrasList> list;

    void SetUp() override {
        StoreFixture::SetUp();
        store->setEntries({film(QStringLiteral("a"), QStringLiteral("Glass Orchard")),
                           film(QStringLiteral("b"), QStringLiteral("Copper Tide")),
                           film(QStringLiteral("c"), QStringLiteral("Saltmarsh"))});
        lookups.answers[QStringLiteral("a")] = {feature(QStringLiteral("a-trailer")),
                                                feature(QStringLiteral("a-scene"))};
        lookups.answers[QStringLiteral("b")] = {feature(QStringLiteral("b-short"))};
        list = std::make_unique<ExtrasList>(store.get());
        // Must come before the first setEntryID, which would otherwise start the real lookup.
        list->setLookup(lookups.lookup());
    }
    void TearDown() override {
        // The list works on the fixture's store, so it goes before the base class tears down.
        list.reset();
        StoreFixture::TearDown();
    }
    QStringList shown() const { return ids(list->features()->rows()); }
};

TEST_F(ExtrasTaskTest, PreviousListStaysUntilTheNewOneArrives) {
    QAbstractItemModelTester tester(list->features(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The lookup has to begin inside this call: answer() requires a gate to be waiting, and
    // nothing here runs the event loop in between.
    list->setEntryID(QStringLiteral("a"));
    EXPECT_EQ(list->count(), 0);
    lookups.answer(QStringLiteral("a"));
    EXPECT_EQ(shown(), (QStringList{"a-trailer", "a-scene"}));
    // Names the title the rows belong to, which trails the chosen title while a lookup is pending.
    EXPECT_EQ(list->featuresEntryID(), QStringLiteral("a"));

    list->setEntryID(QStringLiteral("b"));
    EXPECT_EQ(shown(), (QStringList{"a-trailer", "a-scene"}));
    lookups.answer(QStringLiteral("b"));
    EXPECT_EQ(shown(), QStringList{"b-short"});
    EXPECT_EQ(list->featuresEntryID(), QStringLiteral("b"));

    // A title without extras empties the list once its answer is in.
    list->setEntryID(QStringLiteral("c"));
    EXPECT_EQ(list->count(), 1);
    lookups.answer(QStringLiteral("c"));
    EXPECT_EQ(list->count(), 0);
}

TEST_F(ExtrasTaskTest, ALateAnswerForThePreviousTitleIsDropped) {
    // This lookup is still at its gate when the second title is chosen, so two are waiting at
    // once.
    list->setEntryID(QStringLiteral("a"));
    list->setEntryID(QStringLiteral("b"));
    lookups.answer(QStringLiteral("b"));
    lookups.answer(QStringLiteral("a")); // ends after the new title's
    EXPECT_EQ(shown(), QStringList{"b-short"});
    EXPECT_EQ(list->featuresEntryID(), QStringLiteral("b"));

    // Back to the first title: only the lookup started for this visit counts.
    list->setEntryID(QStringLiteral("a"));
    list->setEntryID(QStringLiteral("b"));
    list->setEntryID(QStringLiteral("a"));
    // Two gates wait under "a" now, one from each of the last two visits, and the front one is the
    // older. An ExtrasList that compared just the title ids would accept this answer.
    lookups.answer(QStringLiteral("a")); // the cancelled one of the visit before
    EXPECT_EQ(shown(), QStringList{"b-short"});
    // This lookup was overtaken as well, since "a" was chosen after it.
    lookups.answer(QStringLiteral("b"));
    EXPECT_EQ(shown(), QStringList{"b-short"});
    lookups.answer(QStringLiteral("a"));
    EXPECT_EQ(shown(), (QStringList{"a-trailer", "a-scene"}));
}

// Keeps what it was asked to show.
class RecordingPlayer : public PlayerPresenter {
public:
    // Records the request and plays nothing; the store pointer is not used.
    void present(PlayRequest request, LibraryStore*) override { requests.append(request); }
    bool isPlaying() const override { return false; }
    QList<PlayRequest> requests;
};

TEST_F(ExtrasTaskTest, AFeaturePlaysWithTheTitleItWasFoundFor) {
    PlayerPresenter::Instance::Scope playerScope{std::make_unique<RecordingPlayer>()};
    // The cast holds because the line above put a RecordingPlayer in. The reference is valid as
    // long as playerScope is.
    auto& player = static_cast<RecordingPlayer&>(*playerScope);
    list->setEntryID(QStringLiteral("a"));
    lookups.answer(QStringLiteral("a"));
    // The next title's extras are still on their way: the rows are the first title's.
    list->setEntryID(QStringLiteral("b"));
    // Row 1 is still "a-scene", so the request must name Glass Orchard even though Copper Tide is
    // already the chosen title.
    list->play(1);
    lookups.answer(QStringLiteral("b"));
    list->play(0);
    list->play(5); // no such row
    // Three calls to play() but two requests: the row out of range is ignored. An ASSERT, because
    // the lines below index into the list.
    ASSERT_EQ(player.requests.size(), 2);
    EXPECT_EQ(player.requests[0].title, QStringLiteral("a-scene"));
    EXPECT_EQ(player.requests[0].subtitle, QStringLiteral("Glass Orchard"));
    EXPECT_EQ(player.requests[0].startAt, 0);
    EXPECT_EQ(player.requests[1].title, QStringLiteral("b-short"));
    EXPECT_EQ(player.requests[1].subtitle, QStringLiteral("Copper Tide"));
}

TEST_F(ExtrasTaskTest, AnAnswerAfterThePageIsGoneGoesNowhere) {
    list->setEntryID(QStringLiteral("a"));
    // Destroys the list while its lookup waits; the answer that follows must not reach into the
    // dead object.
    list.reset();
    lookups.answer(QStringLiteral("a"));
    EXPECT_EQ(lookups.started.value(QStringLiteral("a")), 1);
}

TEST_F(ExtrasTaskTest, AChangeOfTheTitleItselfDoesNotLookAgain) {
    list->setEntryID(QStringLiteral("a"));
    lookups.answer(QStringLiteral("a"));
    // Changes the watch state, then the title text, under an unchanged id. Neither may start a
    // second lookup or clear the two rows.
    setWatch([](WatchState& w) { w.watchedMovies.insert(QStringLiteral("a")); });
    MediaEntry renamed = *store->entry(QStringLiteral("a"));
    renamed.title = QStringLiteral("Glass Orchard Redux");
    store->setEntries({renamed});
    EXPECT_EQ(lookups.started.value(QStringLiteral("a")), 1);
    EXPECT_EQ(list->count(), 2);
}

TEST_F(LowerSectionsTest, ExtrasComeFromTheStoreBesideTheFiles) {
    // Declared before the list, so the directory and its files are still there when the list is
    // destroyed.
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Glass Orchard (2019)");
    QDir().mkpath(folder);
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/Glass Orchard (2019).mkv"), "x"));
    // The "-trailer" ending beside the film's own file is what makes this an extra. One byte of
    // content is enough, as the check goes by the name.
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/Glass Orchard (2019)-trailer.mkv"), "x"));
    MediaEntry e = film(QStringLiteral("f1"), QStringLiteral("Glass Orchard"));
    e.files = {Records::file(folder + QStringLiteral("/Glass Orchard (2019).mkv"))};
    store->setEntries({e});

    ExtrasList list(store.get());
    list.setEntryID(QStringLiteral("f1"));
    // The real lookup answers asynchronously, so the test waits for the row and gives up after the
    // limit.
    ASSERT_TRUE(spinUntil([&] { return list.count() == 1; }, 5000));
    const QModelIndex row = list.features()->index(0);
    EXPECT_EQ(list.features()->data(row, SpecialFeatureModel::CaptionRole).toString(),
              QStringLiteral("Trailer"));
    EXPECT_FALSE(list.features()->data(row, SpecialFeatureModel::HasThumbnailRole).toBool());
}

} // namespace
