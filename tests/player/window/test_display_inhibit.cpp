// The display inhibit against a fake screen saver and a fake desktop portal on the test's bus.
#include "platform/DisplayInhibit.h"

#include "BusTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDBusObjectPath>

namespace {

// The tests pass this text to DisplayInhibit and look for it at the other end: after the bar in
// FakeScreenSaver::held, and under the "reason" key of the portal's options.
const QString reason = QStringLiteral("Playing video");

// The portal's Inhibit, with a request object per grant that Close releases.
class FakeInhibitPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    // The object is registered before the service name, so whoever sees the name finds the object
    // already answering.
    explicit FakeInhibitPortal(BusPeer& peer) : m_peer(peer) {
        m_peer.bus().registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                    QDBusConnection::ExportScriptableSlots);
        m_peer.bus().registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    // The name goes first so that no new calls arrive, and the requests are deleted while this
    // portal, which they point to, still exists.
    ~FakeInhibitPortal() override {
        m_peer.bus().unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        m_peer.bus().unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        qDeleteAll(m_requests);
    }
    QList<uint> flags;
    QStringList reasons;
    // Grants not yet closed: Inhibit raises it and FakeRequest::Close lowers it.
    int open = 0;
    int closed = 0;

public Q_SLOTS:
    // Defined below FakeRequest because it creates one, while FakeRequest's own Close needs the
    // counters of this class.
    Q_SCRIPTABLE QDBusObjectPath Inhibit(const QString&, uint flag, const QVariantMap& options);

private:
    BusPeer& m_peer;
    // Owned here until destruction. Close only counts and does not delete the request.
    QList<QObject*> m_requests;
};

// Each grant has its own object path, so Close needs no argument to say which grant it ends.
class FakeRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    explicit FakeRequest(FakeInhibitPortal* portal) : m_portal(portal) {}
public Q_SLOTS:
    Q_SCRIPTABLE void Close() {
        --m_portal->open;
        ++m_portal->closed;
    }

private:
    FakeInhibitPortal* m_portal;
};

QDBusObjectPath FakeInhibitPortal::Inhibit(const QString&, uint flag, const QVariantMap& options) {
    flags.append(flag);
    reasons.append(options.value(QStringLiteral("reason")).toString());
    ++open;
    // flags was appended to just above and never shrinks, so the first grant ends in /1, the
    // second in /2, and no path is used twice.
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/fake/%1").arg(flags.size());
    auto* request = new FakeRequest(this);
    m_requests.append(request);
    // Registered before the path is returned, so the caller can call Close as soon as it has the
    // reply.
    m_peer.bus().registerObject(path, request, QDBusConnection::ExportScriptableSlots);
    return QDBusObjectPath(path);
}

class DisplayInhibitTest : public ::testing::Test {
protected:
    // A fixture member outlives the fakes, which are locals of each test and use this connection
    // in their destructors.
    BusPeer desktop{QStringLiteral("fake-desktop")};
};

TEST_F(DisplayInhibitTest, TakesAndHandsBackTheScreenSaverCookie) {
    FakeScreenSaver saver(desktop);
    ASSERT_TRUE(saver.registered());
    DisplayInhibit inhibit(QDBusConnection::sessionBus(), reason);

    inhibit.setHeld(true);
    // The grant is an asynchronous reply, so active() turns true only once the event loop has run.
    ASSERT_TRUE(spinUntil([&] { return inhibit.active(); }, 5000));
    EXPECT_EQ(saver.held, QStringList{QStringLiteral("Vantile|Playing video")});
    const uint cookie = saver.cookies.value(0);

    inhibit.setHeld(true); // already held: no second inhibit
    inhibit.setHeld(false);
    // active() drops at once, without waiting for the bus; the saver sees the release only after
    // the spin below.
    EXPECT_FALSE(inhibit.active());
    ASSERT_TRUE(spinUntil([&] { return saver.cookies.isEmpty(); }, 5000));
    EXPECT_EQ(saver.released, QList<uint>{cookie});
    EXPECT_EQ(saver.inhibits, 1);

    // Held again: a fresh inhibit.
    inhibit.setHeld(true);
    ASSERT_TRUE(spinUntil([&] { return inhibit.active(); }, 5000));
    EXPECT_EQ(saver.inhibits, 2);
    EXPECT_TRUE(saver.unknownReleases.isEmpty());
}

// A grant that arrives after the wish was withdrawn, or after the asker is gone, is handed back.
TEST_F(DisplayInhibitTest, ReleasesAGrantThatArrivesTooLate) {
    FakeScreenSaver saver(desktop);
    {
        DisplayInhibit inhibit(QDBusConnection::sessionBus(), reason);
        inhibit.setHeld(true);
        inhibit.setHeld(false); // before the reply
        // cookies is empty from the start, so the inhibit count is needed too. Without it the wait
        // would end before the request had even arrived.
        ASSERT_TRUE(spinUntil([&] { return saver.inhibits == 1 && saver.cookies.isEmpty(); }, 5000));
        EXPECT_FALSE(inhibit.active());
    }
    {
        auto inhibit = std::make_unique<DisplayInhibit>(QDBusConnection::sessionBus(), reason);
        inhibit->setHeld(true);
        // The asker is destroyed with its reply still on the way, so handing back the cookie
        // cannot depend on the object being alive.
        inhibit.reset();
        ASSERT_TRUE(spinUntil([&] { return saver.inhibits == 2 && saver.cookies.isEmpty(); }, 5000));
    }
    EXPECT_EQ(saver.released.size(), 2);
}

TEST_F(DisplayInhibitTest, ReleasesWhenDestroyedWhileHeld) {
    FakeScreenSaver saver(desktop);
    auto inhibit = std::make_unique<DisplayInhibit>(QDBusConnection::sessionBus(), reason);
    inhibit->setHeld(true);
    ASSERT_TRUE(spinUntil([&] { return inhibit->active(); }, 5000));
    inhibit.reset();
    EXPECT_TRUE(spinUntil([&] { return saver.cookies.isEmpty(); }, 5000));
}

// No FakeScreenSaver is created here, so nobody owns its name and the request has to reach the
// portal instead.
TEST_F(DisplayInhibitTest, FallsBackToThePortalWithoutAScreenSaver) {
    FakeInhibitPortal portal(desktop);
    DisplayInhibit inhibit(QDBusConnection::sessionBus(), reason);
    inhibit.setHeld(true);
    ASSERT_TRUE(spinUntil([&] { return inhibit.active(); }, 5000));
    EXPECT_EQ(portal.flags, QList<uint>{8u});
    EXPECT_EQ(portal.reasons, QStringList{reason});
    inhibit.setHeld(false);
    EXPECT_TRUE(spinUntil([&] { return portal.closed == 1; }, 5000));
    EXPECT_EQ(portal.open, 0);
}

TEST_F(DisplayInhibitTest, WithNoServiceStaysInactive) {
    DisplayInhibit inhibit(QDBusConnection::sessionBus(), reason);
    inhibit.setHeld(true);
    // There is no event to wait for, so a fixed time is given for a wrong grant to show up.
    spinFor(300);
    EXPECT_FALSE(inhibit.active());
    // held() is the wish and active() the grant: the wish stays although no service answered it.
    EXPECT_TRUE(inhibit.held());
    inhibit.setHeld(false);
    EXPECT_FALSE(inhibit.active());
}

} // namespace

#include "test_display_inhibit.moc"
