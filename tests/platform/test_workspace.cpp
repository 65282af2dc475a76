// Desktop entries read and turned into argument lists, as the desktop entry rules say.
#include "platform/Workspace.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An application as read from a desktop entry, where only the Exec line matters to the test.
Workspace::Application entry(const QString& exec) {
    return {QStringLiteral("/x/app.desktop"), QStringLiteral("App"), exec, true};
}

} // namespace

TEST(Workspace, ExecLinesBecomeArgumentLists) {
    // The space in the name shows that a path stays one argument: the words are split before the
    // addresses are put in.
    const QUrl local = QUrl::fromLocalFile(QStringLiteral("/films/a b.mkv"));
    const QUrl remote(QStringLiteral("http://127.0.0.1:1/library/parts/1/file.mkv?X-Plex-Token=t"));
    struct Case {
        const char* name;
        QString exec;
        QList<QUrl> addresses;
        QStringList expected;
    };
    // Local files are passed as plain paths and remote addresses as fully encoded URLs. In the
    // first case %U stands for both, so the four expected words are the program, its option, the
    // path and the URL. Codes with nothing to stand for vanish, %% becomes a single percent sign,
    // and an empty result means that there is nothing to run, as with the unclosed quote.
    const Case cases[] = {
        {"list of addresses",
         "vlc --started-from-file %U",
         {local, remote},
         {"vlc", "--started-from-file", "/films/a b.mkv", remote.toString(QUrl::FullyEncoded)}},
        {"one file", "player %f", {local}, {"player", "/films/a b.mkv"}},
        {"one file inside a word", "player --file=%f", {local}, {"player", "--file=/films/a b.mkv"}},
        {"no field code: appended", "player", {local}, {"player", "/films/a b.mkv"}},
        {"quoted words and escapes",
         "\"/opt/my player/run\" \"--title=a \\\"b\\\"\" %F",
         {local},
         {"/opt/my player/run", "--title=a \"b\"", "/films/a b.mkv"}},
        {"a literal percent",
         "player 100%% %u",
         {remote},
         {"player", "100%", remote.toString(QUrl::FullyEncoded)}},
        {"icon, name and location codes dropped",
         "player %i %c %k %u",
         {local},
         {"player", "/films/a b.mkv"}},
        {"a file code without addresses", "player %f", {}, {"player"}},
        {"an unclosed quote", "player \"--x %U", {local}, {}},
        {"nothing to run", "%U", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Workspace::commandLine(entry(c.exec), c.addresses), c.expected);
    }
    // An executable takes the addresses after it, never through a shell.
    const Workspace::Application program{QStringLiteral("/usr/bin/vlc"), QStringLiteral("vlc"), {}, false};
    // A shell would end the command at the semicolon and run the rest; here the whole name must
    // arrive as one argument.
    EXPECT_EQ(Workspace::commandLine(program, {QUrl::fromLocalFile(QStringLiteral("/a;rm -rf ~.mkv"))}),
              (QStringList{QStringLiteral("/usr/bin/vlc"), QStringLiteral("/a;rm -rf ~.mkv")}));
}

TEST(Workspace, ApplicationsAreDesktopEntriesWithAnExecLineOrExecutables) {
    QTemporaryDir dir;
    const QString good = dir.path() + QStringLiteral("/good.desktop");
    // The translated name and the second group are there to mislead: only the plain Name and Exec
    // of the [Desktop Entry] group may count, even though others follow them.
    ASSERT_TRUE(writeFile(good, "# comment\n[Desktop Entry]\nName=Good Player\nName[de]=Guter\nExec=good %U\n"
                                "[Desktop Action more]\nName=Other\nExec=other\n"));
    const QString noExec = dir.path() + QStringLiteral("/noexec.desktop");
    ASSERT_TRUE(writeFile(noExec, "[Desktop Entry]\nName=Nothing\n"));
    const QString plain = dir.path() + QStringLiteral("/notes.txt");
    ASSERT_TRUE(writeFile(plain, "text"));
    const QString program = dir.path() + QStringLiteral("/run");
    ASSERT_TRUE(writeFile(program, "#!/bin/sh\n"));
    // The execute permission is what makes this file an application; notes.txt, without it, is
    // turned down below.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);

    const auto app = Workspace::application(good);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->name, QStringLiteral("Good Player"));
    EXPECT_EQ(app->exec, QStringLiteral("good %U"));
    EXPECT_TRUE(app->isDesktopEntry);
    EXPECT_FALSE(Workspace::application(noExec));
    EXPECT_FALSE(Workspace::application(plain));
    EXPECT_FALSE(Workspace::application(dir.path() + QStringLiteral("/missing.desktop")));
    // Asserted before the next line reads through the result, which would be undefined if it were
    // empty.
    ASSERT_TRUE(Workspace::application(program));
    EXPECT_FALSE(Workspace::application(program)->isDesktopEntry);
    EXPECT_EQ(Workspace::displayName(good), QStringLiteral("Good Player"));
    // With no entry to take a name from, the file name is shown.
    EXPECT_EQ(Workspace::displayName(program), QStringLiteral("run"));
    // Neither a name that climbs out of its folder nor one without the .desktop ending may find an
    // entry.
    EXPECT_FALSE(Workspace::desktopEntry(QStringLiteral("../good.desktop")));
    EXPECT_FALSE(Workspace::desktopEntry(QStringLiteral("good")));
}
