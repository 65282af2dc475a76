/*
 * Checks cancel tokens and the task group that runs child coroutines under them. Each group test
 * wraps its work in a coroutine and hands it to run, then inspects the results and a shared gauge
 * that recorded which children started and how many overlapped. The children really sleep, so
 * expected orders follow from their delays. Cancelling is cooperative: a child looks at its token
 * and throws CancelledError, and the group reports that as a result.
 */
#include "WebTestSupport.h"

#include "models/Cancellation.h"
#include "net/TaskGroup.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace web_test;
using namespace std::chrono_literals;

namespace {

// Counts children that run at the same time.
struct Gauge {
    int now = 0;
    int most = 0;
    // Ids in the order the children began. A queued child that was cancelled before its turn is
    // missing here.
    QList<int> started;
};

// Gauge and token are taken by value, so the coroutine frame keeps its own copies while it is
// suspended. A negative id makes the child fail after its delay; otherwise it returns the id.
QCoro::Task<int> sleeper(std::shared_ptr<Gauge> gauge, int id, std::chrono::milliseconds delay,
                         CancelToken token) {
    gauge->started.append(id);
    gauge->most = std::max(gauge->most, ++gauge->now);
    const auto done = std::chrono::steady_clock::now() + delay;
    // Sleeping in short slices lets the child notice a cancel within about 5 ms. One long sleep
    // would hold it for the whole delay. Each way out lowers the running count first, or later
    // children would seem to overlap with this one.
    while (std::chrono::steady_clock::now() < done) {
        if (token.isCancelled()) {
            --gauge->now;
            throw CancelledError();
        }
        co_await QCoro::sleepFor(5ms);
    }
    --gauge->now;
    if (id < 0) throw std::runtime_error("child failed");
    co_return id;
}

} // namespace

TEST(CancelTokenTest, LinkedTokensAndCallbacks) {
    CancelToken parent;
    CancelToken child = parent.linked();
    CancelToken grandchild = child.linked();
    int calls = 0;
    // The returned registration has to be kept, since the callback lives only as long as it does.
    auto registration = child.onCancel([&calls] { ++calls; });

    child.linked().cancel(); // a child's cancel does not reach its parent
    EXPECT_FALSE(child.isCancelled());

    // Cancelling passes down through both levels and runs the child's callback. A second cancel
    // does not run it again.
    parent.cancel();
    EXPECT_TRUE(child.isCancelled());
    EXPECT_TRUE(grandchild.isCancelled());
    EXPECT_EQ(calls, 1);
    parent.cancel();
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(grandchild.throwIfCancelled(), CancelledError);

    // Registering on a cancelled token runs the callback at once.
    auto late = parent.onCancel([&calls] { ++calls; });
    EXPECT_EQ(calls, 2);
}

TEST(CancelTokenTest, DroppedRegistrationDoesNotRun) {
    CancelToken token;
    int calls = 0;
    {
        // The registration is destroyed at the end of this block, which withdraws the callback
        // before the token is cancelled.
        auto registration = token.onCancel([&calls] { ++calls; });
    }
    token.cancel();
    EXPECT_EQ(calls, 0);
    EXPECT_STREQ(CancelledError().what(), "cancelled");
}

TEST(TaskGroupTest, LimitAndCompletionOrder) {
    auto gauge = std::make_shared<Gauge>();
    // The coroutine reaches its captures through the lambda object, so body has to stay alive
    // until run has returned.
    auto body = [&]() -> QCoro::Task<QList<int>> {
        TaskGroup<int> group(2);
        // Durations chosen so that completion order differs from the order added.
        const int delays[] = {120, 40, 40, 10};
        for (int id = 0; id < 4; ++id) {
            const auto delay = std::chrono::milliseconds(delays[id]);
            group.add([gauge, id, delay](CancelToken token) { return sleeper(gauge, id, delay, token); });
        }
        QList<int> order;
        // next() hands over children as they finish and gives an empty value once none are left,
        // which ends the loop.
        while (auto done = co_await group.next())
            order.append(done->value());
        co_return order;
    };
    const QList<int> order = run(body());
    EXPECT_EQ(gauge->most, 2);
    EXPECT_EQ(gauge->started, (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(order, (QList<int>{1, 2, 3, 0}));
}

TEST(TaskGroupTest, AllKeepsTheOrderAddedAndCarriesFailures) {
    auto gauge = std::make_shared<Gauge>();
    auto body = [&]() -> QCoro::Task<QList<TaskGroup<int>::Result>> {
        TaskGroup<int> group;
        group.add([gauge](CancelToken t) { return sleeper(gauge, 7, 60ms, t); });
        group.add([gauge](CancelToken t) { return sleeper(gauge, -1, 10ms, t); });
        // Fails before its first suspension. The error still has to land in this child's result
        // and leave the other children running.
        group.add([](CancelToken) -> QCoro::Task<int> { throw std::logic_error("thrown before any await"); });
        group.add([](CancelToken) -> QCoro::Task<int> { co_return 9; });
        co_return co_await group.all();
    };
    auto results = run(body());
    ASSERT_EQ(results.size(), 4);
    EXPECT_EQ(gauge->most, 2); // no limit: both sleepers ran together
    EXPECT_EQ(results[0].index, 0);
    // The slowest child comes first in the list, because all() sorts by the order added and not by
    // completion.
    EXPECT_EQ(results[0].value(), 7);
    EXPECT_FALSE(results[1].succeeded());
    // value() rethrows the child's own exception, so the type survives the trip through the group.
    EXPECT_THROW(results[1].value(), std::runtime_error);
    EXPECT_FALSE(results[2].succeeded());
    EXPECT_EQ(results[3].value(), 9);
    EXPECT_FALSE(results[1].wasCancelled());
}

TEST(TaskGroupTest, CancelAllStopsRunningAndQueuedChildren) {
    auto gauge = std::make_shared<Gauge>();
    QElapsedTimer clock;
    clock.start();
    auto body = [&]() -> QCoro::Task<QList<TaskGroup<int>::Result>> {
        TaskGroup<int> group(1);
        for (int id = 0; id < 3; ++id)
            group.add([gauge, id](CancelToken t) { return sleeper(gauge, id, 5s, t); });
        // Fires while all() is suspended. Capturing the group by reference works because it lives
        // in the coroutine's frame, which is still waiting then.
        QTimer::singleShot(50, [&group] { group.cancelAll(); });
        co_return co_await group.all();
    };
    const auto results = run(body());
    // The first child alone would sleep for 5 seconds, so a short run shows that the cancel cut it
    // off.
    EXPECT_LT(clock.elapsed(), 2000);
    ASSERT_EQ(results.size(), 3);
    for (const auto& r : results)
        EXPECT_TRUE(r.wasCancelled());
    EXPECT_EQ(gauge->started, QList<int>{0}); // the queued two never ran
}

TEST(TaskGroupTest, ParentTokenReachesTheChildren) {
    auto gauge = std::make_shared<Gauge>();
    CancelToken parent;
    auto body = [&]() -> QCoro::Task<int> {
        TaskGroup<int> group(0, parent);
        group.add([gauge](CancelToken t) { return sleeper(gauge, 1, 5s, t); });
        group.add([gauge](CancelToken t) { return sleeper(gauge, 2, 5s, t); });
        int cancelled = 0;
        // Cancelled children are still handed over like finished ones, so the loop sees both and
        // then ends.
        while (auto done = co_await group.next())
            if (done->wasCancelled()) ++cancelled;
        co_return cancelled;
    };
    // The lambda holds a copy of the token, and cancelling the copy reaches the group, so copies
    // share one state.
    QTimer::singleShot(30, [parent] { parent.cancel(); });
    EXPECT_EQ(run(body()), 2);
}

// With nothing to wait for, both calls have to complete by themselves; no child will ever finish
// to wake them.
TEST(TaskGroupTest, EmptyGroupEndsAtOnce) {
    auto body = []() -> QCoro::Task<bool> {
        TaskGroup<int> group;
        const auto none = co_await group.next();
        const auto all = co_await group.all();
        co_return !none && all.isEmpty();
    };
    EXPECT_TRUE(run(body()));
}
