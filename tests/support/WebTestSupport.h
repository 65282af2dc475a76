#pragma once

// Shared by the tests of the web clients: running coroutines to completion, and catching what they
// throw. The session's disk cache lives in the program's scratch XDG home (TestMain.cpp).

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
