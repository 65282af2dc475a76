#pragma once

// Shared by the metadata tests: a scratch XDG home for the whole program (the session's disk
// cache lives there), running coroutines to completion, and catching what they throw.

#include "AwaitTask.h"
#include "FakeHttpServer.h"
#include "TestSupport.h"
#include "Web.h"

#include <QAbstractNetworkCache>
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace metadata_test {

class XdgEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_home = std::make_unique<ScopedXdgHome>(); }
    void TearDown() override { m_home.reset(); }

private:
    std::unique_ptr<ScopedXdgHome> m_home;
};

inline const bool registered = [] {
    ::testing::AddGlobalTestEnvironment(new XdgEnvironment);
    return true;
}();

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

// Each test starts without cached replies: fake servers may reuse a port.
class WebTest : public ::testing::Test {
protected:
    void SetUp() override {
        Web::session()->cache()->clear();
        Web::setOfflineProbe(nullptr);
    }
    void TearDown() override {
        Web::setOfflineProbe(nullptr);
        Web::setOfflineWait(std::chrono::seconds(60));
    }
};

} // namespace metadata_test
