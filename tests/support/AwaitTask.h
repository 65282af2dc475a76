#pragma once

// Runs a QCoro task to its end in a local event loop and hands back its value, rethrowing what
// the task threw. (QCoro 0.8's waitFor never returns when the task ends with an exception.)

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <type_traits>

template <class T> T awaitTask(QCoro::Task<T>&& task, int timeoutMs = 120000) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    auto body = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await task;
            else
                value.emplace(co_await task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = body();
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, [&loop] { loop.exit(1); });
        loop.exec();
    }
    // The task still refers to this frame: stop here rather than return under it.
    if (!done) qFatal("awaitTask: the task did not end within %d ms", timeoutMs);
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*value);
}

// Runs a task to its end, rethrowing what it threw.
template <class T> T run(QCoro::Task<T>&& task) {
    return awaitTask(std::move(task));
}

// The exception a task ends with, or nullptr.
template <class T> std::exception_ptr failure(QCoro::Task<T>&& task) {
    try {
        if constexpr (std::is_void_v<T>)
            awaitTask(std::move(task));
        else
            (void)awaitTask(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// The task's exception as E; fails the test when it ends otherwise.
template <class E, class T> std::optional<E> failureAs(QCoro::Task<T>&& task) {
    const std::exception_ptr error = failure(std::move(task));
    if (!error) {
        ADD_FAILURE() << "the task did not fail";
        return std::nullopt;
    }
    try {
        std::rethrow_exception(error);
    } catch (const E& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the task failed otherwise: " << e.what();
    } catch (...) {
        ADD_FAILURE() << "the task failed with something that is not a std::exception";
    }
    return std::nullopt;
}
