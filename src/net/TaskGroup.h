#pragma once

#include "models/Cancellation.h"
#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <algorithm>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

// Concurrent child tasks of one parent task, at most `limit` running at once (0: no limit).
// Every child gets the group's token, which is cancelled by cancelAll(), by the parent token
// the group was made with, and when the group is destroyed. A child that has not started when
// the group is cancelled ends with CancelledError without running.
//
//     TaskGroup<QList<EpisodeInfo>> group(5, cancel);
//     for (...) group.add([=](CancelToken token) -> QCoro::Task<QList<EpisodeInfo>> { ... });
//     while (auto done = co_await group.next()) list += done->value();
//
// The callable passed to add() is kept alive until its task ends, so a coroutine lambda may
// capture by value. One coroutine at a time may wait on next() or all(). Everything runs on the
// thread that owns the group: children are started and resumed there.
template <class T> class TaskGroup {
public:
    using Child = std::function<QCoro::Task<T>(CancelToken)>;

    struct Result {
        qsizetype index = 0; // position of the child in the order it was added
        std::variant<std::monostate, T, std::exception_ptr> outcome;

        bool succeeded() const { return outcome.index() == 1; }
        // The child's value, or its exception rethrown.
        T& value() {
            if (auto* error = std::get_if<std::exception_ptr>(&outcome)) std::rethrow_exception(*error);
            return std::get<T>(outcome);
        }
        std::exception_ptr error() const {
            if (auto* error = std::get_if<std::exception_ptr>(&outcome)) return *error;
            return nullptr;
        }
        // Whether the child ended with CancelledError.
        bool wasCancelled() const {
            if (auto e = error()) {
                try {
                    std::rethrow_exception(e);
                } catch (const CancelledError&) {
                    return true;
                } catch (...) {
                }
            }
            return false;
        }
    };

    explicit TaskGroup(qsizetype limit = 0, const CancelToken& parent = CancelToken())
        : m_state(std::make_shared<State>(parent.linked(), limit)) {}
    ~TaskGroup() { cancelAll(); }
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // Starts the child now when a slot is free, else when one frees up.
    void add(Child child) {
        m_state->queued.emplace_back(m_state->added++, std::make_shared<Child>(std::move(child)));
        pump(m_state);
    }

    // The next child to finish, in completion order; nothing once every child has been taken.
    QCoro::Task<std::optional<Result>> next() {
        auto state = m_state;
        while (state->finished.empty()) {
            if (state->running == 0 && state->queued.empty()) co_return std::nullopt;
            co_await Wake{state.get()};
        }
        Result result = std::move(state->finished.front());
        state->finished.pop_front();
        co_return std::optional<Result>(std::move(result));
    }

    // Every child not yet taken with next(), in the order they were added.
    QCoro::Task<QList<Result>> all() {
        auto state = m_state;
        QList<Result> results;
        for (;;) {
            while (!state->finished.empty()) {
                results.append(std::move(state->finished.front()));
                state->finished.pop_front();
            }
            if (state->running == 0 && state->queued.empty()) break;
            co_await Wake{state.get()};
        }
        std::stable_sort(results.begin(), results.end(),
                         [](const Result& a, const Result& b) { return a.index < b.index; });
        co_return results;
    }

    void cancelAll() { m_state->token.cancel(); }
    bool isCancelled() const { return m_state->token.isCancelled(); }
    const CancelToken& token() const { return m_state->token; }
    qsizetype running() const { return m_state->running; }

private:
    struct State {
        State(CancelToken t, qsizetype l) : token(std::move(t)), limit(l) {}
        CancelToken token;
        qsizetype limit = 0;
        qsizetype added = 0;
        qsizetype running = 0;
        std::deque<std::pair<qsizetype, std::shared_ptr<Child>>> queued;
        std::deque<Result> finished;
        std::coroutine_handle<> waiter;
    };

    struct Wake {
        State* state;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
        void await_resume() const noexcept {}
    };

    static const QLoggingCategory& log() {
        static const QLoggingCategory category(VANTILE_LOG_NAME("web"));
        return category;
    }

    static void pump(const std::shared_ptr<State>& state) {
        while (!state->queued.empty() && (state->limit <= 0 || state->running < state->limit)) {
            auto [index, child] = std::move(state->queued.front());
            state->queued.pop_front();
            ++state->running;
            startDetached(run(state, index, std::move(child)), log());
        }
    }

    // Detached: the coroutine frame lives until the child ends and then frees itself.
    static QCoro::Task<> run(std::shared_ptr<State> state, qsizetype index, std::shared_ptr<Child> child) {
        Result result;
        result.index = index;
        try {
            state->token.throwIfCancelled();
            result.outcome.template emplace<1>(co_await (*child)(state->token));
        } catch (...) {
            result.outcome.template emplace<2>(std::current_exception());
        }
        child.reset();
        --state->running;
        state->finished.push_back(std::move(result));
        pump(state);
        if (auto waiter = std::exchange(state->waiter, nullptr)) waiter.resume();
    }

    std::shared_ptr<State> m_state;
};
