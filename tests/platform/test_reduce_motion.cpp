/*
 * Runs ReduceMotion against a fake desktop portal and checks the setting it ends up with. Each
 * test gets a fresh private message bus from the fixture, puts a FakePortal on it (or none), and
 * hands ReduceMotion a second connection to the same bus. The answer may come during start() or
 * later, so the tests go through readyAfterStart() before they read reduced(). The override
 * variable belongs to the whole process, so the fixture clears it before and after each test.
 */
#include "platform/ReduceMotion.h"

#include "FakePortalSettings.h"

#include <QDBusConnection>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString gnome = QStringLiteral("org.gnome.desktop.interface");
const QString key = QStringLiteral("enable-animations");

// A message bus of the test's own, so that no other test program's fake portal (they run side by
// side on one session bus) takes the portal's name.
class PrivateBus {
public:
    PrivateBus() {
        // --nofork keeps the daemon as the direct child of m_daemon, so that the destructor's
        // terminate() reaches it. --print-address=1 writes the bus address to standard output,
        // where the first line is read as m_address.
        m_daemon.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    // A new connection of its own.
    QDBusConnection connect() {
        // Qt hands back the existing connection when a name is used again, so the counter gives
        // each one a new name: private-1, private-2 and so on. The portal and the ReduceMotion
        // under test thus talk over the bus as separate clients.
        static int connections = 0;
        const QString name = QStringLiteral("private-%1").arg(++connections);
        return QDBusConnection::connectToBus(m_address, name);
    }
    // The address stays empty when the daemon did not start or printed nothing within its five
    // seconds.
    bool running() const { return !m_address.isEmpty(); }

private:
    QProcess m_daemon;
    QString m_address;
};

// The desktop portal on a connection of its own to a private bus. No value: the setting is not
// known.
class FakePortal : public FakePortalSettings {
public:
    FakePortal(PrivateBus& bus, const std::optional<QVariant>& initial, bool readOne = true)
        : FakePortalSettings(bus.connect(), readOne) {
        if (initial) set(gnome, key, *initial);
    }
};

bool readyAfterStart(ReduceMotion& motion) {
    QSignalSpy ready(&motion, &ReduceMotion::ready);
    motion.start();
    // The spy's wait() counts only signals that arrive while it waits. An answer given inside
    // start() would let it run out, so answered() is asked first.
    return motion.answered() || ready.wait(5000);
}

class ReduceMotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        qunsetenv(ReduceMotion::overrideVariable);
        ASSERT_TRUE(bus.running()) << "dbus-daemon starts";
    }
    void TearDown() override { qunsetenv(ReduceMotion::overrideVariable); }

    PrivateBus bus;
};

TEST_F(ReduceMotionTest, TheDesktopsAnimationSettingDecides) {
    struct Case {
        const char* name;
        std::optional<QVariant> animations;
        bool readOne;
        bool reduced;
    };
    const Case cases[] = {
        {"animations off", QVariant(false), true, true},
        {"animations on", QVariant(true), true, false},
        {"an older portal, through Read", QVariant(false), false, true},
        {"no such setting", std::nullopt, true, false},
        {"not a boolean", QVariant(QStringLiteral("false")), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePortal portal(bus, c.animations, c.readOne);
        ASSERT_TRUE(portal.registered);
        ReduceMotion motion(bus.connect());
        ASSERT_TRUE(readyAfterStart(motion));
        EXPECT_EQ(motion.reduced(), c.reduced);
    }
}

TEST_F(ReduceMotionTest, NoPortalLeavesAnimationsOn) {
    ReduceMotion motion(bus.connect());
    ASSERT_TRUE(readyAfterStart(motion));
    EXPECT_FALSE(motion.reduced());
}

TEST_F(ReduceMotionTest, FollowsChangesOfItsOwnKeyOnly) {
    FakePortal portal(bus, QVariant(true));
    ASSERT_TRUE(portal.registered);
    ReduceMotion motion(bus.connect());
    ASSERT_TRUE(readyAfterStart(motion));
    QSignalSpy changed(&motion, &ReduceMotion::reducedChanged);
    portal.change(gnome, key, QVariant(false));
    EXPECT_TRUE(QTest::qWaitFor([&] { return motion.reduced(); }, 5000));
    portal.change(gnome, QStringLiteral("gtk-theme"), QVariant(true));
    portal.change(QStringLiteral("org.freedesktop.appearance"), key, QVariant(true));
    // Nothing is announced when a change is ignored, so there is no signal to wait for; the pause
    // gives a wrong reaction time to show.
    QTest::qWait(100);
    EXPECT_TRUE(motion.reduced());
    portal.change(gnome, key, QVariant(true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !motion.reduced(); }, 5000));
    // One for animations off, one for on again; the two foreign changes in between add none.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(ReduceMotionTest, TheEnvironmentOverridesTheDesktop) {
    FakePortal portal(bus, QVariant(true));
    ASSERT_TRUE(portal.registered);
    qputenv(ReduceMotion::overrideVariable, "1");
    ReduceMotion on(bus.connect());
    on.start();
    EXPECT_TRUE(on.answered());
    EXPECT_TRUE(on.reduced());
    // Not following the desktop either.
    portal.change(gnome, key, QVariant(true));
    QTest::qWait(100);
    EXPECT_TRUE(on.reduced());

    // The desktop now asks for reduced motion, so only the override "0" can make the result false.
    portal.set(gnome, key, QVariant(false));
    qputenv(ReduceMotion::overrideVariable, "0");
    ReduceMotion off(bus.connect());
    off.start();
    EXPECT_TRUE(off.answered());
    EXPECT_FALSE(off.reduced());
}

} // namespace

#include "test_reduce_motion.moc"
