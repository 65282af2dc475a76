/*
 * Checks the credits the application shows: the licence list, the text behind an entry, the
 * component rows, the notices and the opening sentence. The first test leaves out the folder
 * argument and so reads the texts the build carries, while the second passes a temporary folder in
 * order to try damaged and missing files. A licence's file name joins the parts, because text()
 * and shownText() take it and a component row may name one. The last test changes the application
 * version, which the whole process shares, and empties it again at its end.
 */
#include "settings/Acknowledgements.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The credits' rows and the licence texts read from the resources.
namespace {

// A failed ASSERT_TRUE leaves this helper but not the test that called it, which goes on without
// the file. Truncate lets a later call replace what an earlier one wrote.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

TEST(Acknowledgements, TheBuildCarriesTheThreeLicenceTexts) {
    const QList<std::pair<QString, QString>> expected{
        {"GNU Lesser General Public License 2.1", "LGPL-2.1"},
        {"GNU Lesser General Public License 3.0", "LGPL-3.0"},
        {"GNU General Public License 3.0", "GPL-3.0"},
    };
    QList<std::pair<QString, QString>> listed;
    for (const Acknowledgements::LicenseText& l : Acknowledgements::licenses())
        listed.append({l.title, l.file});
    // Whole lists are compared, so a changed order fails just as a missing entry does.
    EXPECT_EQ(listed, expected);

    const QList<std::pair<QString, QString>> heads{
        {"LGPL-2.1", "Version 2.1, February 1999"},
        {"LGPL-3.0", "Version 3, 29 June 2007"},
        {"GPL-3.0", "Version 3, 29 June 2007"},
    };
    for (const auto& [file, version] : heads) {
        SCOPED_TRACE(file.toStdString());
        const std::optional<QString> text = Acknowledgements::text(file);
        // Stops the test here when the text is absent, since the lines below dereference it.
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->contains(version));
        EXPECT_EQ(Acknowledgements::shownText(file), *text);
    }
    // Both version 3 licences carry the same version line, so the loop above would pass with their
    // files swapped. This wording tells them apart, and the search heeds case.
    EXPECT_TRUE(Acknowledgements::text(QStringLiteral("LGPL-3.0"))->contains(QLatin1String("LESSER")));
    EXPECT_FALSE(
        Acknowledgements::text(QStringLiteral("GPL-3.0"))->contains(QLatin1String("LESSER GENERAL")));
}

TEST(Acknowledgements, AMissingOrBrokenTextIsAbsent) {
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("LGPL-2.1.txt")), "Plain text — with “quotes” and é.\n");
    // The bytes 0xff and 0xfe occur nowhere in valid UTF-8.
    writeFile(folder.filePath(QStringLiteral("LGPL-3.0.txt")), "GNU \xff\xfe licence");
    // 0xc0 0xaf is a two-byte form of the slash, which UTF-8 allows only as the single byte 0x2f.
    writeFile(folder.filePath(QStringLiteral("GPL-3.0.txt")), "overlong \xc0\xaf slash");
    // These three bytes would decode to U+D800, half of a surrogate pair, which UTF-8 excludes.
    writeFile(folder.filePath(QStringLiteral("Surrogate.txt")), "half \xed\xa0\x80 pair");
    // 0xe2 announces three bytes, but the file ends after two.
    writeFile(folder.filePath(QStringLiteral("Cut.txt")), "cut short \xe2\x80");
    writeFile(folder.filePath(QStringLiteral("Empty.txt")), "");

    EXPECT_EQ(Acknowledgements::text(QStringLiteral("LGPL-2.1"), folder.path()),
              QStringLiteral("Plain text — with “quotes” and é.\n"));
    for (const char* file : {"LGPL-3.0", "GPL-3.0", "Surrogate", "Cut", "Missing"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(Acknowledgements::text(QString::fromLatin1(file), folder.path()));
        EXPECT_EQ(Acknowledgements::shownText(QString::fromLatin1(file), folder.path()),
                  QStringLiteral("Licence text missing from this build."));
    }
    // An empty file is present: the result holds an empty string and is not the nullopt of a
    // missing file.
    EXPECT_EQ(Acknowledgements::text(QStringLiteral("Empty"), folder.path()), QString());
    // A folder where the file should be.
    QDir(folder.path()).mkdir(QStringLiteral("Folder.txt"));
    EXPECT_FALSE(Acknowledgements::text(QStringLiteral("Folder"), folder.path()));

    // Read afresh on every call.
    writeFile(folder.filePath(QStringLiteral("LGPL-3.0.txt")), "mended");
    // This name was refused above for its bytes, so a remembered failure would show here.
    EXPECT_EQ(Acknowledgements::text(QStringLiteral("LGPL-3.0"), folder.path()), QStringLiteral("mended"));
}

TEST(Acknowledgements, TheRowsStateWhatThisBuildLinks) {
    const QList<Acknowledgements::Component>& rows = Acknowledgements::components();
    // The rows are indexed below, so a wrong count has to end the test first.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].name, QStringLiteral("mpv"));
    EXPECT_EQ(rows[0].role, QStringLiteral("The playback engine (libmpv)."));
    EXPECT_EQ(rows[0].license, QStringLiteral("GPL 3.0 or later"));
    EXPECT_EQ(rows[1].name, QStringLiteral("FFmpeg"));
    EXPECT_EQ(rows[1].role, QStringLiteral("Demuxing and decoding, underneath mpv."));
    EXPECT_EQ(rows[1].license, QStringLiteral("GPL 2.0 or later"));
    EXPECT_EQ(rows[2].name, QStringLiteral("Debian"));
    for (const Acknowledgements::Component& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_TRUE(row.source.isValid());
        EXPECT_EQ(row.source.scheme(), QStringLiteral("https"));
        // A row may come without a licence file, but a file it names must be readable from the
        // build.
        if (row.licenseFile) {
            EXPECT_TRUE(Acknowledgements::text(*row.licenseFile)) << row.licenseFile->toStdString();
        }
    }
    EXPECT_TRUE(Acknowledgements::packagingNote().startsWith(QLatin1String("Debian also packages")));
    EXPECT_TRUE(Acknowledgements::packagingNote().contains(QLatin1String("copyright files")));

    const QStringList notices = Acknowledgements::notices();
    ASSERT_EQ(notices.size(), 4);
    EXPECT_EQ(notices[2],
              QStringLiteral("TV information from TVmaze (tvmaze.com), used under CC BY-SA 4.0."));
    EXPECT_EQ(notices[3], QStringLiteral("Movie and series metadata from Cinemeta (Stremio)."));
}

TEST(Acknowledgements, TheIntroNamesTheVersion) {
    // With no version set, the sentence shows 0 in its place.
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(
        Acknowledgements::intro(),
        QStringLiteral("Vantile 0 plays video with free and open-source software. Thank you to everyone who "
                       "builds it."));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4"));
    EXPECT_TRUE(Acknowledgements::intro().startsWith(QLatin1String("Vantile 1.4 plays video")));
    QCoreApplication::setApplicationVersion(QString());
}

} // namespace
