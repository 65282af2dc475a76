/*
 * Plays the view that shows the shell's open panels. choose() stores the answers to give and
 * starts the shell's task; the shell emits a request signal, and the fixture's handler logs it and
 * calls answerPanel() once for each stored answer. awaitTask then returns what the shell made of
 * them. The log in asked shows where each panel was told to start.
 */
#include "AppTestSupport.h"
#include "AwaitTask.h"

#include "app/Shell.h"

#include <QDir>

#include <gtest/gtest.h>

// The shell's side of the open panels: where each starts, what it answers, and a view that
// answers more than once.

namespace {

struct Asked {
    // Tells which of the two request signals came: true for the folder panel, false for the file
    // panel.
    bool folders = false;
    QUrl start;
};

class OpenPanelsTest : public AppTest {
protected:
    std::unique_ptr<Shell> made;
    QList<Asked> asked;
    // What the view answers, each answer given at once (several: the view answers that often).
    QList<QList<QUrl>> answers;

    void SetUp() override {
        AppTest::SetUp();
        // The shell gets null for all five arguments; the panel calls in these tests work without
        // them.
        made = std::make_unique<Shell>(nullptr, nullptr, nullptr, nullptr, nullptr);
        Shell& shell = *made;
        QObject::connect(&shell, &Shell::folderPanelRequested, &shell,
                         [this](const QString&, const QString&, const QUrl& start) {
                             asked.append({true, start});
                             answer();
                         });
        QObject::connect(&shell, &Shell::filePanelRequested, &shell,
                         [this](const QString&, const QString&, const QStringList&, bool, const QUrl& start) {
                             asked.append({false, start});
                             answer();
                         });
    }
    void TearDown() override {
        made.reset();
        AppTest::TearDown();
    }
    // Runs inside the handler of the request signal, so the answers reach the shell before that
    // signal has returned.
    void answer() {
        for (const QList<QUrl>& a : std::as_const(answers))
            made->answerPanel(a);
    }
    // The outer list holds the answers and the inner ones the addresses of each: {{}} is one
    // answer without a choice, a cancel, and {{a}, {b}, {}} is three answers.
    QList<QUrl> choose(bool folders, QList<QList<QUrl>> given) {
        answers = std::move(given);
        FileChooser::Panel panel;
        panel.directories = folders;
        return awaitTask(made->choose(panel), 10000);
    }
};

} // namespace

TEST_F(OpenPanelsTest, EachPanelStartsAtHomeOrWhereTheLastChoiceWas) {
    const QUrl home = QUrl::fromLocalFile(QDir::homePath());
    const QUrl films = QUrl::fromLocalFile(QStringLiteral("/media/films"));
    const QUrl poster = QUrl::fromLocalFile(QStringLiteral("/media/pictures/amber.png"));
    EXPECT_EQ(choose(true, {{}}), QList<QUrl>{}) << "cancelled";
    EXPECT_EQ(choose(true, {{films}}), QList<QUrl>{films});
    EXPECT_EQ(choose(false, {{poster}}), QList<QUrl>{poster});
    EXPECT_EQ(choose(true, {{QUrl()}}), QList<QUrl>{}) << "an empty address is no choice";
    ASSERT_EQ(asked.size(), 4);
    EXPECT_EQ(asked[0].start, home);
    EXPECT_EQ(asked[1].start, home) << "a cancelled panel leaves the start";
    // The folder and file panels share one last place: the folder chosen in the first kind is
    // where the second kind starts.
    EXPECT_EQ(asked[2].start, films);
    EXPECT_FALSE(asked[2].folders);
    EXPECT_EQ(asked[3].start, QUrl::fromLocalFile(QStringLiteral("/media/pictures/"))) << "a file's folder";
}

// The waiting task resumes on a later pass: a second answer meanwhile must not resume it again.
TEST_F(OpenPanelsTest, OnlyTheFirstAnswerCounts) {
    const QUrl a = QUrl::fromLocalFile(QStringLiteral("/media/a"));
    const QUrl b = QUrl::fromLocalFile(QStringLiteral("/media/b"));
    // The later answers are dropped, both the other folder and the cancel, which would otherwise
    // replace or empty the result.
    EXPECT_EQ(choose(true, {{a}, {b}, {}}), QList<QUrl>{a});
    spinFor(50);
    EXPECT_EQ(choose(true, {{b}}), QList<QUrl>{b}) << "the next panel opens and answers";
}

TEST_F(OpenPanelsTest, AFailedPanelAnswersNothingAndIsSaidUntilOneShows) {
    Shell& shell = *made;
    SignalCount said(&shell, &Shell::panelProblemChanged);
    // Removes the fixture's handler, so that the request meets only the failing one below and gets
    // no ordinary answer as well.
    QObject::disconnect(&shell, &Shell::folderPanelRequested, &shell, nullptr);
    QObject::connect(&shell, &Shell::folderPanelRequested, &shell,
                     [&] { shell.panelFailed(QStringLiteral("test")); });
    FileChooser::Panel panel;
    // A failure ends the waiting task with an empty list, just as a cancel does; only
    // panelProblem() tells the two apart.
    EXPECT_EQ(awaitTask(shell.choose(panel), 10000), QList<QUrl>{});
    EXPECT_EQ(
        shell.panelProblem(),
        QStringLiteral("The folder chooser can't open on this computer; the log says what is missing."));
    EXPECT_EQ(said.count(), 1);
    shell.panelShown();
    EXPECT_EQ(shell.panelProblem(), QString());
    // The second signal is for the message being cleared by panelShown().
    EXPECT_EQ(said.count(), 2);
}
