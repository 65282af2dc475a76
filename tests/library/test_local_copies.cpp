#include "TestSupport.h"
#include "library/LocalCopies.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class LocalCopiesTest : public ::testing::Test {
protected:
    QString path(const QString& rel) const { return dir.path() + u'/' + rel; }
    void file(const QString& rel, qint64 size) { ASSERT_TRUE(makeSparseFile(path(rel), size)); }
    void index(const QStringList& folders, CancelToken stop = {}) {
        auto f = awaitFuture(copies.index(folders, stop));
        ASSERT_TRUE(f.isFinished());
    }
    std::optional<QString> resolve(const std::optional<QString>& server, const QString& name,
                                   qint64 size) const {
        const auto url = copies.resolve(server, name, size);
        return url ? std::optional<QString>(url->toLocalFile()) : std::nullopt;
    }

    QTemporaryDir dir;
    LocalCopies copies;
};

} // namespace

TEST_F(LocalCopiesTest, ResolvesByNameAndSizeInFolderOrder) {
    file("b/Film.mkv", 100);
    file("a/sub/film.MKV", 100);
    file("a/other size/Film.mkv", 50);
    file("a/notes.txt", 100);
    file("a/.hidden/Film.mkv", 100);
    file("a/.Film.mkv", 100);
    index({path("b"), path("a")});
    EXPECT_EQ(copies.count(), 3);
    EXPECT_EQ(copies.indexedFolders(), (QStringList{path("a"), path("b")}));

    // The folder that sorts first wins; letter case is ignored.
    EXPECT_EQ(resolve(std::nullopt, "FILM.mkv", 100), path("a/sub/film.MKV"));
    EXPECT_EQ(resolve(std::nullopt, "Film.mkv", 50), path("a/other size/Film.mkv"));
    EXPECT_EQ(resolve(std::nullopt, "Film.mkv", 7), std::nullopt);
    EXPECT_EQ(resolve(std::nullopt, "notes.txt", 100), std::nullopt);
    // A deleted copy gives way to the next.
    ASSERT_TRUE(QFile::remove(path("a/sub/film.MKV")));
    EXPECT_EQ(resolve(std::nullopt, "Film.mkv", 100), path("b/Film.mkv"));
    // Size 0 takes any size.
    EXPECT_EQ(resolve(std::nullopt, "Film.mkv", 0), path("a/other size/Film.mkv"));
}

TEST_F(LocalCopiesTest, ServerPathOnlyForVideoInsideTheOfflineFolders) {
    file("offline/Show/ep1.mkv", 100);
    file("offline/copy/ep1.mkv", 100);
    file("outside/ep1.mkv", 100);
    file("offline/secret.txt", 100);
    ASSERT_EQ(
        symlink(path("outside/ep1.mkv").toUtf8().constData(), path("offline/link.mkv").toUtf8().constData()),
        0);
    index({path("offline")});

    const auto inside = path("offline/Show/ep1.mkv");
    EXPECT_EQ(resolve(inside, "ep1.mkv", 100), inside);      // the server path wins
    EXPECT_EQ(resolve(inside, "ep1.mkv", 0), inside);        // any size
    EXPECT_EQ(resolve(inside, "ep1.mkv", 99), std::nullopt); // wrong size: the name decides, none match
    EXPECT_EQ(resolve(path("offline/Show/../copy/ep1.mkv"), "ep1.mkv", 100), path("offline/copy/ep1.mkv"));

    // Refused: outside the folders (also through ".."), not video, a link, a folder, relative.
    const struct {
        QString server;
    } refused[] = {{path("outside/ep1.mkv")},
                   {path("offline/../outside/ep1.mkv")},
                   {path("offline/secret.txt")},
                   {path("offline/link.mkv")},
                   {path("offline/Show")},
                   {path("offlinex/ep1.mkv")},
                   {QStringLiteral("offline/Show/ep1.mkv")},
                   {QString()}};
    for (const auto& c : refused) {
        const auto got = resolve(c.server, "nothing.mkv", 0);
        EXPECT_EQ(got, std::nullopt) << c.server.toStdString();
    }
    // With a refused server path the name look-up still answers.
    EXPECT_EQ(resolve(path("outside/ep1.mkv"), "ep1.mkv", 100), path("offline/Show/ep1.mkv"));
}

TEST_F(LocalCopiesTest, EmptyIndexAnswersNothing) {
    file("x/Film.mkv", 10);
    index({});
    EXPECT_EQ(copies.count(), 0);
    EXPECT_EQ(resolve(path("x/Film.mkv"), "Film.mkv", 10), std::nullopt);
}

TEST_F(LocalCopiesTest, RunsOnlyWhenTheFoldersChange) {
    file("a/one.mkv", 1);
    file("a/sub/two.mkv", 2);
    file("b/three.mkv", 3);
    index({path("a"), path("a/sub")});
    EXPECT_EQ(copies.count(), 3); // the subfolder's file counts twice

    // The same folders in another order, with a trailing slash or dot segments: nothing is redone.
    file("a/four.mkv", 4);
    index({path("a/sub/"), path("a/./")});
    EXPECT_EQ(copies.count(), 3);
    index({path("b"), path("a")});
    EXPECT_EQ(copies.count(), 4);
    EXPECT_EQ(copies.indexedFolders(), (QStringList{path("a"), path("b")}));
}

TEST_F(LocalCopiesTest, CancelledRunKeepsTheOldIndexAndItsFolders) {
    file("a/one.mkv", 1);
    file("b/two.mkv", 2);
    index({path("a")});
    ASSERT_EQ(copies.count(), 1);

    CancelToken stop;
    stop.cancel();
    index({path("b")}, stop);
    EXPECT_EQ(copies.count(), 1);
    EXPECT_EQ(copies.indexedFolders(), QStringList{path("a")});
    EXPECT_TRUE(copies.resolve(std::nullopt, "one.mkv", 1));
    // A run with nothing to walk is cancelled all the same.
    index({}, stop);
    EXPECT_EQ(copies.indexedFolders(), QStringList{path("a")});

    // The next run with those folders does the work.
    index({path("b")});
    EXPECT_EQ(copies.indexedFolders(), QStringList{path("b")});
    EXPECT_TRUE(copies.resolve(std::nullopt, "two.mkv", 2));
    EXPECT_FALSE(copies.resolve(std::nullopt, "one.mkv", 1));
}

// The owner destroys the index at quit while a run may still walk the folders.
TEST_F(LocalCopiesTest, DestroyingTheIndexEndsAndAwaitsItsRuns) {
    for (int i = 0; i < 2000; ++i)
        file(QStringLiteral("many/%1/clip.mkv").arg(i), 1);
    auto doomed = std::make_unique<LocalCopies>();
    const QFuture<void> run = doomed->index({path("many")});
    doomed.reset(); // waits for the run, which stops early
    EXPECT_TRUE(run.isFinished());
}

TEST(LocalCopiesPaths, Standardize) {
    const QString home = QDir::homePath();
    EXPECT_EQ(LocalCopies::standardizePath("~/Movies/"), home + "/Movies");
    EXPECT_EQ(LocalCopies::standardizePath("~"), home);
    EXPECT_EQ(LocalCopies::standardizePath("/a//b/./c/../d/"), "/a/b/d");
    EXPECT_EQ(LocalCopies::standardizePath("~nosuchuser-xyz/a"), "~nosuchuser-xyz/a");
    EXPECT_EQ(&LocalCopies::shared(), &LocalCopies::shared());
}
