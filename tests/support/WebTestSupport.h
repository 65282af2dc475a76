#pragma once

// Shared by the tests of the web clients: a scratch XDG home for the whole program (the session's disk
// cache lives there), running coroutines to completion, and catching what they throw.

#include "AwaitTask.h"
#include "FakeHttpServer.h"
#include "TestSupport.h"
#include "net/Web.h"

#include <QAbstractNetworkCache>
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace web_test {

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

} // namespace web_test
