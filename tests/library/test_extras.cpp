/*
 * Runs the scanner for bonus clips over real folders of empty files and checks which names it
 * accepts, which kind it gives them, how it cleans titles and in what order it returns them. Each
 * test builds a small tree in its own temporary folder, scans from one or more main files and
 * compares the result as "kind:title" strings, so one list covers selection, kind, title and order
 * at once. The last test needs no files: it checks the table from Plex subtypes to kinds and the
 * raw text of the kinds.
 */
#include "Records.h"
#include "TestSupport.h"
#include "library/Extras.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class SpecialFeaturesTest : public ::testing::Test {
protected:
    QString path(const QString& rel) const { return dir.path() + u'/' + rel; }
    // Makes an empty file, as the scans here go by name and file type, not content. A failed
    // assertion leaves just this helper: the test is marked as failed but carries on.
    void file(const QString& rel) { ASSERT_TRUE(makeSparseFile(path(rel), 0)); }
    MediaFileRef local(const QString& rel) const { return Records::file(path(rel)); }
    // Turns features into "kind:title" strings in the order given, without sorting, so a wrong
    // order fails the comparison too.
    static QStringList describe(const QList<SpecialFeature>& features) {
        QStringList out;
        for (const auto& f : features)
            out.append(rawText(f.kind) + u':' + f.title);
        return out;
    }

    // The framework builds a new fixture for each test, so no test sees another's files, and the
    // folder is removed with the fixture.
    QTemporaryDir dir;
};

} // namespace

TEST_F(SpecialFeaturesTest, FoldersAndSuffixesBesideTheFiles) {
    file("Movie/Movie.mkv");
    file("Movie/Featurettes/making.of.mkv");
    file("Movie/Featurettes/Second Look.mp4");
    file("Movie/Featurettes/notes.txt");
    file("Movie/Featurettes/Nested/deep.mkv"); // subfolders are not entered
    file("Movie/Behind The Scenes/On Set.mkv");
    file("Movie/Trailer/Teaser.mkv"); // singular: not an extras folder
    file("Movie/Movie-Trailer.mkv");
    file("Movie/Movie-deletedscene.mkv");
    file("Movie/Movie-Deleted.mkv");
    file("Movie/-trailer.mkv");
    file("Movie/Movie-trailer.txt");
    file("Movie/.Hidden-trailer.mkv");
    file("Movie/.Featurettes/Hidden.mkv");

    // Seven of the files count. Folder and suffix names match in any case, and "-deleted" means
    // the same as "-deletedscene". The text file, the hidden file and the hidden folder are left
    // out. "-trailer.mkv" has nothing before its suffix, so its title is empty and sorts before
    // "Movie".
    const auto features = SpecialFeatureScanner::scan({local("Movie/Movie.mkv")});
    EXPECT_EQ(describe(features),
              (QStringList{"behindTheScenes:On Set", "deletedScene:Movie", "deletedScene:Movie",
                           "featurette:Making Of", "featurette:Second Look", "trailer:", "trailer:Movie"}));
    for (const SpecialFeature& f : features) {
        EXPECT_EQ(f.id, f.url.toLocalFile());
        // These fields stay unset for clips found on disk.
        EXPECT_FALSE(f.durationSeconds || f.thumbnail || f.plexRatingKey);
    }
    // The last entry is "trailer:Movie", so its path shows that the id keeps the file name's own
    // capitals.
    const auto trailer = features.last();
    EXPECT_EQ(trailer.id, path("Movie/Movie-Trailer.mkv"));
    EXPECT_EQ(trailer.kind, SpecialFeature::Kind::Trailer);
}

TEST_F(SpecialFeaturesTest, SortsByKindTextThenTitleCapitalsFirst) {
    file("Film/Film.mkv");
    // "Beta-short" and "beta-short" are two files, which takes a file system that tells capitals
    // apart.
    for (const char* name : {"zeta-trailer", "alpha-other", "beta-scene", "Beta-short", "beta-short",
                             "x-interview", "y-featurette", "z-behindthescenes", "w-deleted"})
        file(QStringLiteral("Film/%1.mkv").arg(QString::fromUtf8(name)));
    file("Film/Extras/Bonus.mkv");
    // Kinds sort by their raw text, so behindTheScenes comes first here, although allKinds()
    // starts with featurette. Within "other", Alpha from a suffix and Bonus from the Extras folder
    // are sorted together.
    const auto features = SpecialFeatureScanner::scan({local("Film/Film.mkv")});
    EXPECT_EQ(describe(features), (QStringList{"behindTheScenes:Z", "deletedScene:W", "featurette:Y",
                                               "interview:X", "other:Alpha", "other:Bonus", "scene:Beta",
                                               "short:Beta", "short:Beta", "trailer:Zeta"}));
    // "Beta" and "beta" both clean to "Beta"; the captions of the two shorts are the same.
}

TEST_F(SpecialFeaturesTest, ServerFilesAndSharedFolders) {
    // A file on a server has no local folder to look in, so it adds nothing; in the mixed scan
    // below it must not stop the local files from being used either.
    MediaFileRef server;
    server.path = QStringLiteral("https://server:32400/library/parts/1/file.mkv");
    server.filename = QStringLiteral("file.mkv");
    EXPECT_TRUE(SpecialFeatureScanner::scan({server}).isEmpty());

    file("Show/S01E01.mkv");
    file("Show/S01E02.mkv");
    file("Show/Recap-featurette.mkv");
    file("Show/Season 1/Inner-trailer.mkv"); // an extras folder one level too deep is not found
    const auto features =
        SpecialFeatureScanner::scan({local("Show/S01E01.mkv"), server, local("Show/S01E02.mkv")});
    // Two episodes share the folder, but the clip is listed once. Its name need not begin like
    // either episode's.
    EXPECT_EQ(describe(features), QStringList{"featurette:Recap"});
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(SpecialFeatureScanner::scan({local("Missing/x.mkv")}).isEmpty());
}

TEST_F(SpecialFeaturesTest, LinksInsideExtrasFoldersCountByName) {
    file("Film/Film.mkv");
    file("elsewhere.mkv");
    // symlink does not create missing folders, so this one has to exist first.
    ASSERT_TRUE(QDir().mkpath(path("Film/Shorts")));
    ASSERT_EQ(symlink(path("elsewhere.mkv").toUtf8().constData(),
                      path("Film/Shorts/Linked.mkv").toUtf8().constData()),
              0);
    ASSERT_EQ(symlink(path("elsewhere.mkv").toUtf8().constData(),
                      path("Film/Film-trailer.mkv").toUtf8().constData()),
              0);
    // Inside an extras folder only the extension counts; beside the files only regular files.
    EXPECT_EQ(describe(SpecialFeatureScanner::scan({local("Film/Film.mkv")})), QStringList{"short:Linked"});
}

TEST(SpecialFeatureKind, PlexSubtypesAndRawValues) {
    using K = SpecialFeature::Kind;
    // Subtypes are matched exactly: "Trailer" with a capital, an empty text and an unknown word
    // all end up as Other. Two spellings, "sceneOrSample" and "scene", give the same kind.
    const struct {
        const char* subtype;
        K kind;
    } cases[] = {
        {"featurette", K::Featurette},
        {"behindTheScenes", K::BehindTheScenes},
        {"deletedScene", K::DeletedScene},
        {"interview", K::Interview},
        {"sceneOrSample", K::Scene},
        {"scene", K::Scene},
        {"short", K::Short},
        {"trailer", K::Trailer},
        {"Trailer", K::Other},
        {"", K::Other},
        {"clip", K::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpecialFeature::kindForPlexSubtype(c.subtype), c.kind) << c.subtype;

    QStringList raw;
    for (K k : SpecialFeature::allKinds()) {
        raw.append(rawText(k));
        EXPECT_EQ(fromRaw<K>(rawText(k)), k);
    }
    // Pins both the texts and the order of allKinds().
    EXPECT_EQ(raw, (QStringList{"featurette", "behindTheScenes", "deletedScene", "interview", "scene",
                                "short", "trailer", "other"}));
    // Unlike the subtype lookup, reading a raw value has no fallback: wrong case gives no value
    // instead of Other.
    EXPECT_FALSE(fromRaw<K>(QStringLiteral("Featurette")));
}
