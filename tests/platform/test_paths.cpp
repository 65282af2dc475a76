/*
 * Checks which folders Paths gives back under three conditions: with the XDG variables set, with
 * them unset so that HOME decides, and with a data folder that cannot be made. Each test first
 * arranges the environment through ScopedXdgHome, then compares the returned path with one built
 * by hand and looks at the disk to see whether the folder is there.
 */
#include "TestSupport.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(Paths, FollowTheXdgFolders) {
    ScopedXdgHome home;
    const QString support = home.dataHome() + QStringLiteral("/VantilePlex");
    EXPECT_EQ(Paths::supportDirectoryPath(), support);
    EXPECT_FALSE(QFileInfo::exists(support)) << "the path alone creates nothing";

    // Asked for only after the check above, because this call makes the folder that
    // supportDirectoryPath() must leave alone.
    EXPECT_EQ(Paths::supportDirectory(), support);
    EXPECT_TRUE(QFileInfo(support).isDir());
    EXPECT_EQ(Paths::artworkCacheDirectory(), home.cacheHome() + QStringLiteral("/VantilePlexArtwork"));
    EXPECT_TRUE(QFileInfo(home.cacheHome() + QStringLiteral("/VantilePlexArtwork")).isDir());
    EXPECT_EQ(Paths::configDirectory(), home.configHome() + QStringLiteral("/VantilePlex"));
    EXPECT_TRUE(QFileInfo(home.configHome() + QStringLiteral("/VantilePlex")).isDir());
}

TEST(Paths, WithoutXdgVariablesTheyLiveInTheHomeFolder) {
    ScopedXdgHome restore; // puts the variables back afterwards
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CACHE_HOME");
    qunsetenv("XDG_CONFIG_HOME");

    EXPECT_EQ(Paths::supportDirectory(), home.path() + QStringLiteral("/.local/share/VantilePlex"));
    EXPECT_EQ(Paths::artworkCacheDirectory(), home.path() + QStringLiteral("/.cache/VantilePlexArtwork"));
    EXPECT_EQ(Paths::configDirectory(), home.path() + QStringLiteral("/.config/VantilePlex"));
    EXPECT_TRUE(QFileInfo(home.path() + QStringLiteral("/.local/share/VantilePlex")).isDir());

    // The checks above are EXPECTs, which do not leave the test on failure, so HOME is put back
    // either way.
    qputenv("HOME", savedHome);
}

TEST(Paths, TheSupportFolderIsReturnedEvenWhenItCannotBeMade) {
    ScopedXdgHome home;
    ASSERT_TRUE(QDir(home.dataHome()).removeRecursively());
    // A plain file now holds the data home's name, so no folder can be made below it.
    ASSERT_TRUE(writeFile(home.dataHome(), "a file where the folder should be"));
    EXPECT_EQ(Paths::supportDirectory(), home.dataHome() + QStringLiteral("/VantilePlex"));
    EXPECT_FALSE(QFileInfo::exists(home.dataHome() + QStringLiteral("/VantilePlex")));
}

} // namespace
