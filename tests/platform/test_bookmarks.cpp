/*
 * Checks that a bookmark is the plain UTF-8 path of an existing local folder, and that it turns
 * back into the same URL. The tests build folders under a temporary directory made afresh for each
 * test, pass them through create and then resolve, and feed both calls input they must refuse. The
 * scope flag changes no result here.
 */
#include "TestSupport.h"
#include "platform/core/Bookmarks.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

class BookmarksTest : public ::testing::Test {
protected:
    QString folder(const QString& name) {
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_F(BookmarksTest, AFolderRoundTripsWithOrWithoutScope) {
    for (bool scope : {true, false}) {
        SCOPED_TRACE(scope);
        const QString path = folder(QStringLiteral("Films & Séries 🎬"));
        const auto data = Bookmarks::create(QUrl::fromLocalFile(path), scope);
        ASSERT_TRUE(data);
        // The bytes are compared with the path itself, so a change of stored format fails here
        // even if the round trip still works.
        EXPECT_EQ(*data, path.toUtf8());

        // Created and resolved with either flag, the folder is tried in four combinations.
        for (bool resolveScope : {true, false}) {
            const auto resolved = Bookmarks::resolve(*data, resolveScope);
            ASSERT_TRUE(resolved);
            EXPECT_EQ(resolved->url, QUrl::fromLocalFile(path));
            EXPECT_FALSE(resolved->stale);
        }
    }
}

TEST_F(BookmarksTest, TheStoredPathIsClean) {
    const QString path = folder(QStringLiteral("library"));
    // The sub folder is never made, so the dots have to be resolved as text: "/./library/sub/../"
    // becomes "/library", with no trailing slash.
    const auto data =
        Bookmarks::create(QUrl::fromLocalFile(m_dir.path() + QStringLiteral("/./library/sub/../")), true);
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, path.toUtf8());
}

TEST_F(BookmarksTest, OnlyExistingLocalFoldersGetABookmark) {
    folder(QStringLiteral("real"));
    ASSERT_TRUE(writeFile(m_dir.path() + QStringLiteral("/file.mkv"), "x"));
    const std::vector<QUrl> refused = {
        QUrl(QStringLiteral("https://example.com/films")),
        QUrl(QStringLiteral("smb://server/share")),
        QUrl(),
        QUrl::fromLocalFile(QStringLiteral("relative/folder")),
        QUrl::fromLocalFile(m_dir.path() + QStringLiteral("/missing")),
        QUrl::fromLocalFile(m_dir.path() + QStringLiteral("/file.mkv")),
    };
    for (const QUrl& url : refused) {
        SCOPED_TRACE(url.toString().toStdString());
        EXPECT_FALSE(Bookmarks::create(url, true));
    }
}

TEST_F(BookmarksTest, BadOrDanglingDataDoesNotResolve) {
    const QString gone = folder(QStringLiteral("gone"));
    // The bookmark is taken while the folder exists, since create refuses a missing one; deleting
    // it afterwards leaves the data dangling.
    const auto goneData = Bookmarks::create(QUrl::fromLocalFile(gone), true);
    ASSERT_TRUE(goneData);
    ASSERT_TRUE(QDir(gone).removeRecursively());
    ASSERT_TRUE(writeFile(m_dir.path() + QStringLiteral("/file"), "x"));
    const QByteArray real = folder(QStringLiteral("real")).toUtf8();

    // The explicit length 3 keeps the leading NUL and what follows it. A C string call would stop
    // at that NUL and find the real folder, so such data must be refused before it gets that far.
    const std::vector<QByteArray> refused = {
        *goneData,
        QByteArray(),
        QByteArray("relative/path"),
        (m_dir.path() + QStringLiteral("/file")).toUtf8(),
        real + "\xff",
        real + QByteArray("\0/x", 3),
        QByteArray("bplist00\x01\x02", 10),
    };
    for (const QByteArray& data : refused) {
        SCOPED_TRACE(data.toHex().constData());
        EXPECT_FALSE(Bookmarks::resolve(data, true));
        EXPECT_FALSE(Bookmarks::resolve(data, false));
    }
}

TEST_F(BookmarksTest, AccessNeedsNoScope) {
    const QUrl url = QUrl::fromLocalFile(folder(QStringLiteral("a")));
    EXPECT_TRUE(Bookmarks::startAccessing(url));
    Bookmarks::stopAccessing(url);
    // Even a path that does not exist is granted access, so true says nothing about the folder
    // being there.
    EXPECT_TRUE(Bookmarks::startAccessing(QUrl::fromLocalFile(QStringLiteral("/nonexistent"))));
}

} // namespace
