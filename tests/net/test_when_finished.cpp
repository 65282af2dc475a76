/*
 * Checks how a coroutine that awaits a QFuture through whenFinished is resumed. A promise is
 * finished on another thread while the test runs an event loop, and a shared Seen records how
 * often, on which thread and with what result the coroutine went on. The last test destroys a
 * suspended coroutine first and finishes its promise afterwards.
 */
#include "net/WhenFinished.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <coroutine>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Runs an event loop for the given time instead of sleeping, so that a resumption posted to this
// thread can be delivered.
void spin(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// What one await saw; kept outside the coroutine's frame.
struct Seen {
    // A counter and not a flag, so that a second resumption would show.
    int resumes = 0;
    QThread* thread = nullptr;
    int value = 0;
    std::exception_ptr error;
};

// Takes its arguments by value, so they live in the coroutine's frame across the suspension. The
// resumption is counted whether the await gave a value or threw.
QCoro::Task<> awaitValue(QFuture<int> future, std::shared_ptr<Seen> seen) {
    try {
        seen->value = co_await whenFinished(future);
    } catch (...) {
        seen->error = std::current_exception();
    }
    ++seen->resumes;
    seen->thread = QThread::currentThread();
}

// A promise finished from another thread after `delay`; `how` says with what.
enum class Outcome { value, exception, dropped };
QFuture<int> finishLater(Outcome how, std::chrono::milliseconds delay) {
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    // The future has to be taken before the promise moves into the thread.
    QFuture<int> future = promise->future();
    std::thread([promise = std::move(promise), how, delay]() mutable {
        std::this_thread::sleep_for(delay);
        switch (how) {
        case Outcome::value:
            promise->addResult(7);
            promise->finish();
            break;
        case Outcome::exception:
            promise->setException(std::make_exception_ptr(std::runtime_error("decoding failed")));
            promise->finish();
            break;
        case Outcome::dropped:
            break; // the promise goes without a result: cancelled and finished
        }
        // Destroys the promise on this thread. For the dropped outcome this is the step that
        // cancels and finishes the future.
        promise.reset();
    }).detach();
    return future;
}

struct Case {
    const char* name;
    Outcome outcome;
    std::chrono::milliseconds delay;
};

// GoogleTest finds this by its name and prints the case by its label instead of by its raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class WhenFinishedTest : public ::testing::TestWithParam<Case> {};

TEST_P(WhenFinishedTest, ResumesOnceOnTheAwaitingThread) {
    auto seen = std::make_shared<Seen>();
    QFuture<int> future = finishLater(GetParam().outcome, GetParam().delay);
    // With no delay the future is finished before the await starts, which tests the path where the
    // result is already there.
    if (GetParam().delay == 0ms) future.waitForFinished();
    auto task = awaitValue(future, seen);
    // The 150 ms on top leave time for the thread to finish and for a wrong second resumption to
    // show.
    spin(GetParam().delay + 150ms);

    EXPECT_EQ(seen->resumes, 1);
    EXPECT_EQ(seen->thread, QThread::currentThread());
    switch (GetParam().outcome) {
    case Outcome::value:
        EXPECT_FALSE(seen->error);
        EXPECT_EQ(seen->value, 7);
        break;
    case Outcome::exception:
        ASSERT_TRUE(seen->error);
        EXPECT_THROW(std::rethrow_exception(seen->error), std::runtime_error);
        break;
    case Outcome::dropped:
        ASSERT_TRUE(seen->error);
        EXPECT_THROW(std::rethrow_exception(seen->error), CancelledError);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(, WhenFinishedTest,
                         ::testing::Values(Case{"Value", Outcome::value, 20ms},
                                           Case{"ValueAlreadyThere", Outcome::value, 0ms},
                                           Case{"Exception", Outcome::exception, 20ms},
                                           Case{"DroppedPromise", Outcome::dropped, 20ms}),
                         [](const auto& info) { return std::string(info.param.name); });

// A coroutine whose frame the test destroys while it is suspended.
struct Manual {
    struct promise_type {
        Manual get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        // The body runs at once up to its first await, so the frame is already suspended there
        // when the call returns.
        std::suspend_never initial_suspend() noexcept { return {}; }
        // Keeps the frame after the body ends, so done() stays valid and destroying the frame is
        // left to the holder of the handle.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
    std::coroutine_handle<promise_type> handle;
};

Manual awaitThenCount(QFuture<int> future, std::shared_ptr<Seen> seen) {
    (void)co_await whenFinished(future);
    ++seen->resumes;
}

TEST(WhenFinished, AFrameGoneBeforeTheFutureIsNeverResumed) {
    auto seen = std::make_shared<Seen>();
    QPromise<int> promise;
    promise.start();
    Manual waiting = awaitThenCount(promise.future(), seen);
    ASSERT_FALSE(waiting.handle.done());
    // Destroys the awaiter along with the frame. Finishing the promise afterwards must not resume
    // the handle, which no longer points to a live frame.
    waiting.handle.destroy();

    promise.addResult(1);
    promise.finish();
    spin(50ms);
    EXPECT_EQ(seen->resumes, 0);
}

} // namespace
