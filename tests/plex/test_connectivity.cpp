/*
 * Drives a Connectivity object through a fake network path and checks its state, its change
 * signals and the thread on which updates land. A test reports a path status through FakePath,
 * then runs the event loop, because Connectivity applies a report from a queued event and not
 * inside the call. Signal handlers add to Counts, so one comparison shows which properties changed
 * and how often. Later tests cover the shared instance and the system's own path source.
 */
#include "TestSupport.h"
#include "platform/NetworkPath.h"
#include "plex/Connectivity.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

namespace {

// A network path the test drives.
class FakePath : public NetworkPathSource {
public:
    // Keeps the callback that Connectivity installs, so that a test can play the part of the
    // operating system later.
    void start(Handler handler) override { m_handler = std::move(handler); }
    // Calls the handler straight away on the calling thread, which lets a test report from a
    // worker thread. It needs start() to have run first.
    void report(bool satisfied) { m_handler(satisfied); }
    bool started() const { return bool(m_handler); }

private:
    Handler m_handler;
};

// A report is applied from the event loop, so state is worth checking only after this has run. The
// second pass gives events posted while handling the first a chance to run too.
void drainEvents() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Signal tallies compared as one value. The defaulted equality covers the three fields, and the
// stream operator below lets a failed expectation print them by name.
struct Counts {
    int hasNetwork = 0;
    int serverReachable = 0;
    int isOffline = 0;
    bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Counts& c) {
    return os << "{hasNetwork " << c.hasNetwork << ", serverReachable " << c.serverReachable << ", isOffline "
              << c.isOffline << "}";
}

class ConnectivityTest : public ::testing::Test {
protected:
    ConnectivityTest() {
        auto source = std::make_unique<FakePath>();
        // The raw pointer has to be taken before the move, since ownership of the source passes to
        // Connectivity. It is usable only while that object is alive.
        path = source.get();
        connectivity = std::make_unique<Connectivity>(std::move(source));
        // The handlers are connected after construction, so the counts start at zero whatever the
        // constructor did.
        QObject::connect(connectivity.get(), &Connectivity::hasNetworkChanged,
                         [this] { ++counts.hasNetwork; });
        QObject::connect(connectivity.get(), &Connectivity::serverReachableChanged,
                         [this] { ++counts.serverReachable; });
        QObject::connect(connectivity.get(), &Connectivity::isOfflineChanged, [this] { ++counts.isOffline; });
    }

    // Reports and then drains, so the caller sees the applied state and the final counts.
    void update(bool satisfied) {
        path->report(satisfied);
        drainEvents();
    }

    FakePath* path = nullptr;
    std::unique_ptr<Connectivity> connectivity;
    Counts counts;
};

// Before a first report the network is assumed present. Unknown reachability is a third state, a
// null variant on the value side, and does not count as offline.
TEST_F(ConnectivityTest, StartsOnlineAndUnknown) {
    EXPECT_TRUE(path->started());
    EXPECT_TRUE(connectivity->hasNetwork());
    EXPECT_EQ(connectivity->serverReachable(), std::nullopt);
    EXPECT_EQ(connectivity->lastProbe(), std::nullopt);
    EXPECT_FALSE(connectivity->isOffline());
    EXPECT_TRUE(connectivity->serverReachableValue().isNull());
}

// Each row starts from a fresh object: an optional reachability set first, then path updates.
TEST(ConnectivityPathTest, PathUpdates) {
    struct Case {
        const char* name;
        std::optional<bool> reachableBefore;
        QList<bool> updates;
        bool hasNetwork;
        std::optional<bool> reachable;
        Counts counts; // after the reachability set before the updates
    };
    // In the row "back: reachability unknown again", the loss changes network, reachability
    // (unknown to false) and offline, giving {1, 1, 1}. The return changes the three once more,
    // with reachability going back to unknown and not to an earlier answer, giving {2, 2, 2}.
    const Case cases[] = {
        {"same status twice changes nothing", std::nullopt, {true, true}, true, std::nullopt, {0, 0, 0}},
        {"lost: unreachable and offline", std::nullopt, {false}, false, false, {1, 1, 1}},
        {"lost twice notifies once", true, {false, false}, false, false, {1, 1, 1}},
        {"lost while already unreachable", false, {false}, false, false, {1, 0, 0}},
        {"back: reachability unknown again", std::nullopt, {false, true}, true, std::nullopt, {2, 2, 2}},
        {"back after a good probe", true, {false, true}, true, std::nullopt, {2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_unique<FakePath>();
        FakePath* path = source.get();
        Connectivity connectivity(std::move(source));
        // Set before the handlers are connected, so this change stays out of the counts.
        if (c.reachableBefore) connectivity.setServerReachable(c.reachableBefore);
        Counts counts;
        QObject::connect(&connectivity, &Connectivity::hasNetworkChanged, [&] { ++counts.hasNetwork; });
        QObject::connect(&connectivity, &Connectivity::serverReachableChanged,
                         [&] { ++counts.serverReachable; });
        QObject::connect(&connectivity, &Connectivity::isOfflineChanged, [&] { ++counts.isOffline; });
        for (bool satisfied : c.updates) {
            path->report(satisfied);
            drainEvents();
        }
        EXPECT_EQ(connectivity.hasNetwork(), c.hasNetwork);
        EXPECT_EQ(connectivity.serverReachable(), c.reachable);
        EXPECT_EQ(counts, c.counts);
    }
}

TEST_F(ConnectivityTest, RegainedWhileUnknownOnlyChangesTheNetwork) {
    update(false);
    // Clearing reachability during the outage means the returning network finds it already
    // unknown. That leaves two signals, for the network and for isOffline, and none for
    // reachability.
    connectivity->setServerReachable(std::nullopt);
    counts = {};
    update(true);
    EXPECT_EQ(counts, (Counts{1, 0, 1}));
    EXPECT_EQ(connectivity->serverReachable(), std::nullopt);
}

TEST(ConnectivityRuleTest, IsOffline) {
    struct Case {
        bool hasNetwork;
        std::optional<bool> reachable;
        bool offline;
    };
    // The full table of two network states by three reachability states. Offline holds when there
    // is no network or when the server is known to be unreachable, so a reachable server does not
    // outweigh a missing network.
    const Case cases[] = {
        {true, std::nullopt, false}, {true, true, false}, {true, false, true},
        {false, std::nullopt, true}, {false, true, true}, {false, false, true},
    };
    for (const Case& c : cases) {
        Connectivity connectivity(std::make_unique<FakePath>());
        connectivity.setHasNetwork(c.hasNetwork);
        connectivity.setServerReachable(c.reachable);
        // The failure message prints -1 for unknown reachability, next to 0 and 1 for the known
        // answers.
        EXPECT_EQ(connectivity.isOffline(), c.offline)
            << c.hasNetwork << " " << (c.reachable ? int(*c.reachable) : -1);
    }
}

TEST_F(ConnectivityTest, SettersNotifyOnlyOnChange) {
    connectivity->setServerReachable(true);
    connectivity->setServerReachable(true);
    // Going from unknown to true is a change of reachability, but both states are online, so
    // isOffline stays silent. The repeated call adds nothing.
    EXPECT_EQ(counts, (Counts{0, 1, 0}));
    connectivity->setServerReachable(false);
    EXPECT_EQ(counts, (Counts{0, 2, 1}));
    EXPECT_EQ(connectivity->serverReachableValue(), QVariant(false));
    connectivity->setHasNetwork(false);
    connectivity->setHasNetwork(false);
    // Already offline: isOffline does not change.
    EXPECT_EQ(counts, (Counts{1, 2, 1}));
}

TEST_F(ConnectivityTest, LastProbeComparesInstants) {
    SignalCount changed(connectivity.get(), &Connectivity::lastProbeChanged);
    // Noon UTC. The variant with a two hour offset below reads 14:00 but is the same instant, so
    // it must not notify, whereas one second later must.
    const QDateTime probe(QDate(2024, 5, 1), QTime(12, 0, 0), Qt::UTC);

    connectivity->setLastProbe(probe);
    EXPECT_EQ(changed.count(), 1);
    connectivity->setLastProbe(probe);
    EXPECT_EQ(changed.count(), 1);
    // The same instant written in another zone.
    connectivity->setLastProbe(probe.toTimeZone(QTimeZone(3600 * 2)));
    EXPECT_EQ(changed.count(), 1);
    connectivity->setLastProbe(probe.addSecs(1));
    EXPECT_EQ(changed.count(), 2);
    connectivity->setLastProbe(std::nullopt);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(connectivity->lastProbe(), std::nullopt);
    connectivity->setLastProbe(std::nullopt);
    connectivity->setLastProbe(QDateTime()); // an invalid date is none
    EXPECT_EQ(changed.count(), 3);
    EXPECT_FALSE(connectivity->lastProbeValue().isValid());
}

TEST_F(ConnectivityTest, UpdatesFromAnotherThreadApplyOnTheMainThread) {
    // The handler is connected without a context object, so it runs on whichever thread emits the
    // signal. That makes the recorded thread the one that applied the update.
    QThread* appliedOn = nullptr;
    QObject::connect(connectivity.get(), &Connectivity::hasNetworkChanged,
                     [&] { appliedOn = QThread::currentThread(); });
    std::thread worker([this] { path->report(false); });
    // Joining first means the report has been made in full before the state is read, so a still
    // unchanged value proves queuing and not a slow worker.
    worker.join();
    // Handed on, not applied by the reporting thread.
    EXPECT_TRUE(connectivity->hasNetwork());
    drainEvents();
    EXPECT_FALSE(connectivity->hasNetwork());
    EXPECT_EQ(appliedOn, QCoreApplication::instance()->thread());
}

TEST_F(ConnectivityTest, PendingUpdateIsDroppedWithTheObject) {
    // The order matters: the report is queued, its target is destroyed, and only then does the
    // loop run. The test passes if handling the leftover event does not touch the dead object. The
    // path pointer must not be used after the reset.
    path->report(false);
    connectivity.reset();
    drainEvents(); // nothing left to apply it to
    SUCCEED();
}

TEST(ConnectivitySharedTest, SharedIsTheInstalledInstanceFedByItsPathSource) {
    Connectivity* const program = Connectivity::shared();
    {
        auto source = std::make_unique<FakePath>();
        FakePath* path = source.get();
        // The scope makes this instance the shared one until the block ends, after which shared()
        // must return the earlier one again. The path pointer is valid only inside the block.
        const Connectivity::Instance::Scope installed(std::make_unique<Connectivity>(std::move(source)));
        Connectivity* shared = Connectivity::shared();
        EXPECT_EQ(shared, installed.get());
        EXPECT_NE(shared, program);
        path->report(false);
        drainEvents();
        EXPECT_TRUE(shared->isOffline());
        path->report(true);
        drainEvents();
        EXPECT_FALSE(shared->isOffline());
    }
    EXPECT_EQ(Connectivity::shared(), program);
}

TEST(SystemNetworkPathTest, ReportsOnceSoonAfterStart) {
    const std::unique_ptr<NetworkPathSource> source = NetworkPathSource::system();
    int reports = 0;
    source->start([&](bool) { ++reports; });
    EXPECT_EQ(reports, 0); // handed on through the event loop
    QEventLoop loop;
    // Gives the real source 200 ms of event loop to deliver. At least one report is asked for and
    // not exactly one, since the machine's network may change in that time.
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_GE(reports, 1);
}

} // namespace
