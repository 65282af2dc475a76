/*
 * Checks how video files are gathered into groups when one film is split over several files. The
 * part marker is cut from the name and the rest is the key; files with equal keys form a group,
 * sorted by part number, then name, then input order. The tests pass made-up paths and compare
 * keys, titles and file order.
 */
#include "Records.h"
#include "library/FileGroup.h"

#include <gtest/gtest.h>

namespace {

MediaFileRef named(const QString& filename, const QString& folder = QStringLiteral("/m/")) {
    return Records::file(folder + filename);
}

QStringList names(const FileGroup& g) {
    QStringList out;
    for (const MediaFileRef& f : g.files)
        out.append(f.filename);
    return out;
}

} // namespace

TEST(FileGroup, PartsStayTogetherInFirstSeenOrder) {
    const auto groups = FileGroup::group({named("Film cd2.avi"), named("Other.mkv"), named("Film cd1.avi")});
    // The group takes its place from cd2, seen first, though cd1 leads inside it.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].key, "Film");
    EXPECT_EQ(groups[0].title, "Film");
    EXPECT_EQ(names(groups[0]), (QStringList{"Film cd1.avi", "Film cd2.avi"}));
    EXPECT_EQ(groups[1].key, "Other");
    EXPECT_EQ(names(groups[1]), QStringList{"Other.mkv"});
    EXPECT_TRUE(FileGroup::group({}).isEmpty());
}

TEST(FileGroup, KeysKeepCaseAndUnnumberedFilesComeFirst) {
    const auto split = FileGroup::group({named("film cd1.avi"), named("Film cd2.avi")});
    // Keys differing just in case stay apart, even though both clean to the title "Film".
    ASSERT_EQ(split.size(), 2);
    EXPECT_EQ(split[0].key, "film");
    EXPECT_EQ(split[0].title, "Film"); // the cleaned key; casing restored

    const auto joined = FileGroup::group({named("Film part 1.mkv"), named("Film.mkv")});
    ASSERT_EQ(joined.size(), 1);
    // A file without a part number sorts before part 1, whatever the input order.
    EXPECT_EQ(names(joined[0]), (QStringList{"Film.mkv", "Film part 1.mkv"}));
}

TEST(FileGroup, EqualPartsSortByNameThenKeepInputOrder) {
    // Same part number: plain text order (capitals first); same name: input order.
    const auto groups = FileGroup::group({named("Film cd1.mkv"), named("Film cd1.avi"), named("Film CD1.mp4"),
                                          named("Film cd1.avi", QStringLiteral("/other/"))});
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(names(groups[0]),
              (QStringList{"Film CD1.mp4", "Film cd1.avi", "Film cd1.avi", "Film cd1.mkv"}));
    // The names are equal here, so the paths show that input order was kept.
    EXPECT_EQ(groups[0].files[1].path, "/m/Film cd1.avi");
    EXPECT_EQ(groups[0].files[2].path, "/other/Film cd1.avi");
}

TEST(FileGroup, TitleFallsBackOnTheKey) {
    // "1080p" cleans to nothing, so the key itself names the group.
    const auto groups = FileGroup::group({named("1080p cd1.mkv"), named("Some.Title.2019.1080p.mkv")});
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].title, "1080p");
    EXPECT_EQ(groups[1].title, "Some Title 2019");
}

TEST(FileGroup, OrderOfFilesTakesPartInEqualityButNotInTheId) {
    const MediaFileRef a = named("Film cd1.mkv"), other = named("Film cd2.mkv");
    FileGroup g1{QStringLiteral("Film"), QStringLiteral("Film"), {a, other}};
    FileGroup g2{QStringLiteral("Film"), QStringLiteral("Film"), {other, a}};
    // The same two files in another order make an unequal group with the same id, so the id still
    // matches after a reordering.
    EXPECT_NE(g1, g2);
    EXPECT_NE(qHash(g1), qHash(g2));
    EXPECT_EQ(g1.id(), g2.id());
}
