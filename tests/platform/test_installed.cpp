/*
 * Checks how scopes install and remove a shared service instance. A scope owns its instance and
 * makes it current, and its end brings back the one before, so scopes must end in reverse order of
 * their making. The service's destructor records its id and whether it was still current, which
 * shows the order of teardown.
 */
#include "platform/core/Installed.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Events {
    std::vector<int> destroyed;
    // Whether each instance was still reachable while it was destroyed.
    std::vector<bool> reachableWhileDestroyed;
};

// Global because the records must outlast the instances that write them; SetUp empties it for each
// test.
Events events;

struct Service {
    explicit Service(int id) : id(id) {}
    ~Service();
    int id;
};

using Services = Installed<Service>;

Service::~Service() {
    events.destroyed.push_back(id);
    // False means the scope had already uninstalled this instance before destroying it.
    events.reachableWhileDestroyed.push_back(Services::current() == this);
}

class InstalledTest : public ::testing::Test {
protected:
    void SetUp() override { events = {}; }
};

TEST_F(InstalledTest, ScopesNestAndRestoreWhatTheyReplaced) {
    EXPECT_EQ(Services::current(), nullptr);
    {
        const Services::Scope outer(std::make_unique<Service>(1));
        EXPECT_EQ(Services::get("Service").id, 1);
        {
            const Services::Scope inner(std::make_unique<Service>(2));
            EXPECT_EQ(Services::get("Service").id, 2);
            EXPECT_EQ(Services::current(), inner.get());
        }
        EXPECT_EQ(Services::get("Service").id, 1);
    }
    EXPECT_EQ(Services::current(), nullptr);
    EXPECT_EQ(events.destroyed, (std::vector<int>{2, 1}));
    // Uninstalled first: nothing reaches an instance that is being destroyed.
    EXPECT_EQ(events.reachableWhileDestroyed, (std::vector<bool>{false, false}));
}

TEST_F(InstalledTest, TagsKeepTwoServicesOfOneTypeApart) {
    struct Other;
    const Services::Scope first(std::make_unique<Service>(1));
    // The extra parentheses keep the macro from splitting its argument at the template's comma.
    EXPECT_EQ((Installed<Service, Other>::current()), nullptr);
    const Installed<Service, Other>::Scope second(std::make_unique<Service>(2));
    EXPECT_EQ(Services::get("Service").id, 1);
    EXPECT_EQ((Installed<Service, Other>::get("Other").id), 2);
}

using InstalledDeathTest = InstalledTest;

TEST_F(InstalledDeathTest, ReachingNoneStopsTheProgramNamingTheService) {
    // This style runs the test afresh in a child process instead of continuing from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Services::get("Service::shared"), "Service::shared: called with no instance installed");
}

TEST_F(InstalledDeathTest, ScopesEndingOutOfOrderStopTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Ending the outer scope first would leave the inner one to restore an instance already
    // destroyed, so the program stops instead. The block runs in the child, leaving this process's
    // instances alone.
    EXPECT_DEATH(
        {
            auto outer = std::make_unique<Services::Scope>(std::make_unique<Service>(1));
            const Services::Scope inner(std::make_unique<Service>(2));
            outer.reset(); // would reinstall nothing under a live inner scope
        },
        "scopes ended out of order");
}

} // namespace
