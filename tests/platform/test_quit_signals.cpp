#include "TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

#include <signal.h>

namespace {

// The probe program (quitsignals/probe.cpp), started with the quit signals as a shell leaves
// them: handled by default and not blocked, or SIGHUP ignored as under nohup.
class Probe {
public:
    explicit Probe(const QStringList& arguments, bool hangUpIgnored = false) {
        m_process.setChildProcessModifier([hangUpIgnored] {
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            for (const int signal : {SIGTERM, SIGHUP, SIGINT})
                ::signal(signal, SIG_DFL);
            if (hangUpIgnored) ::signal(SIGHUP, SIG_IGN);
        });
        m_process.start(QStringLiteral(VANTILE_QUIT_PROBE), arguments);
        EXPECT_TRUE(m_process.waitForStarted());
        EXPECT_TRUE(saw("ready"));
    }
    ~Probe() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Lets the probe's event loop run.
    void go() { m_process.write("\n"); }
    void send(int signal) { ::kill(pid_t(m_process.processId()), signal); }
    // Whether the probe has said `word` (or ended without it).
    bool saw(const char* word) {
        spinUntil([&] { return said(word) || m_process.state() == QProcess::NotRunning; }, 60000);
        return said(word);
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    // How it ended: its exit code, or minus the signal that ended it.
    int ending() {
        spinUntil([&] { return m_process.state() == QProcess::NotRunning; }, 60000);
        if (m_process.state() != QProcess::NotRunning) return 1000;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -m_process.exitCode();
    }

private:
    bool said(const char* word) {
        m_output += m_process.readAllStandardOutput();
        return m_output.split('\n').contains(QByteArray(word));
    }

    QProcess m_process;
    QByteArray m_output;
};

TEST(QuitSignals, EachQuitsThroughTheEventLoopAsTheQuitCommandDoes) {
    struct Case {
        int signal;
        bool beforeTheLoop; // sent while the program still starts up: it waits for the loop
    };
    for (const Case c :
         {Case{SIGTERM, false}, Case{SIGHUP, false}, Case{SIGINT, false}, Case{SIGTERM, true}}) {
        SCOPED_TRACE(sigabbrev_np(c.signal));
        SCOPED_TRACE(c.beforeTheLoop ? "before the loop" : "while the loop runs");
        Probe probe({});
        if (c.beforeTheLoop) {
            probe.send(c.signal);
            probe.go();
        } else {
            probe.go();
            ASSERT_TRUE(probe.saw("running"));
            probe.send(c.signal);
        }
        EXPECT_TRUE(probe.saw("quitting"));
        EXPECT_EQ(probe.ending(), 0);
    }
}

TEST(QuitSignals, ASecondSignalWhileQuittingEndsAtOnce) {
    for (const int second : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sigabbrev_np(second));
        Probe probe({QStringLiteral("--slow-quit")});
        probe.go();
        ASSERT_TRUE(probe.saw("running"));
        probe.send(SIGTERM);
        ASSERT_TRUE(probe.saw("quitting"));
        EXPECT_TRUE(probe.running()) << "still quitting";
        probe.send(second);
        EXPECT_EQ(probe.ending(), -second) << "ended by the signal itself";
    }
}

TEST(QuitSignals, ASignalIgnoredAtStartStaysIgnored) {
    Probe probe({QStringLiteral("--slow-quit")}, /*hangUpIgnored=*/true);
    probe.go();
    ASSERT_TRUE(probe.saw("running"));
    probe.send(SIGHUP);
    probe.send(SIGTERM);
    // Had the hang-up counted, the SIGTERM would have been the second signal and ended it.
    ASSERT_TRUE(probe.saw("quitting"));
    EXPECT_TRUE(probe.running());
    probe.send(SIGINT);
    EXPECT_EQ(probe.ending(), -SIGINT);
}

} // namespace
