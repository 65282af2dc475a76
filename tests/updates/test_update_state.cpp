/*
 * Checks the small pieces of state the app keeps between launches: the setting for update checks,
 * the version that ran last, and a stored ticket. The tests write settings directly, or store a
 * value through one object, and then see what a fresh Updater or Ticket makes of it. Call order
 * matters: noteLaunch() comes before justUpdatedFrom(), and applyLaunchArguments() before a ticket
 * can ask for a welcome.
 */
#include "TestSupport.h"

#include "platform/core/UserDefaults.h"
#include "updates/Ticket.h"
#include "updates/Updater.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

class UpdateStateTest : public ::testing::Test {
protected:
    ScopedXdgHome home;
    ScopedDefaults defaultsScope;
    UserDefaults& defaults() { return UserDefaults::standard(); }
    // The application version belongs to the whole process, so a test's value would carry over to
    // the next one.
    void TearDown() override { QCoreApplication::setApplicationVersion(QString()); }
};

TEST_F(UpdateStateTest, AutomaticChecksAreOnUnlessTheSettingSaysFalse) {
    Updater updater;
    EXPECT_TRUE(updater.checksAutomatically());
    // Text in place of a Boolean is ignored, so just a real false turns checks off. The same
    // Updater sees each change, so the setting is read on every call.
    defaults().set(QStringLiteral("checksForUpdates"), QStringLiteral("no"));
    EXPECT_TRUE(updater.checksAutomatically()) << "no Boolean counts as on";
    defaults().set(QStringLiteral("checksForUpdates"), false);
    EXPECT_FALSE(updater.checksAutomatically());
}

TEST_F(UpdateStateTest, TheLaunchNoteRemembersTheVersionThatRanBeforeAnUpdate) {
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4"));
    struct Case {
        std::optional<QString> stored;
        std::optional<QString> justUpdatedFrom;
    };
    // With 1.4 running, a stored 1.3 means an update has just happened. A stored 1.5 means a step
    // back, which isn't reported as one.
    const Case cases[] = {
        {std::nullopt, std::nullopt}, // first launch
        {QStringLiteral("1.3"), QStringLiteral("1.3")},
        {QStringLiteral("1.4"), std::nullopt},
        {QStringLiteral("1.5"), std::nullopt}, // an older version after a newer one
    };
    for (const Case& c : cases) {
        if (c.stored)
            defaults().set(QStringLiteral("lastLaunchedVersion"), *c.stored);
        else
            defaults().remove(QStringLiteral("lastLaunchedVersion"));
        Updater updater;
        // Compares with the stored version and then replaces it by 1.4, so a second launch would
        // report no update.
        updater.noteLaunch();
        EXPECT_EQ(updater.justUpdatedFrom(), c.justUpdatedFrom)
            << c.stored.value_or(QStringLiteral("-")).toStdString();
        EXPECT_EQ(defaults().string(QStringLiteral("lastLaunchedVersion")), QStringLiteral("1.4"));
    }
}

// Unknown keys such as "extra" are skipped and a null "invitedBy" reads as absent, but a missing
// or mistyped required key rejects the reply. One guest without "no" is enough to reject all of
// it.
TEST(TicketRecordTest, RepliesAreReadStrictly) {
    const auto record = Ticket::Record::fromJson(
        R"({"no":12,"issued":"2026-01-15T09:30:00.000Z","code":"AB12","invites":2,"invitedBy":null,)"
        R"("guests":[{"no":13},{"no":14,"name":"Ann Lee"}],"name":"Ann","ink":"red","extra":true})");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->no, 12);
    EXPECT_EQ(record->invitedBy, std::nullopt);
    ASSERT_TRUE(record->guests);
    EXPECT_EQ(record->guests->size(), 2);
    EXPECT_EQ(record->guests->at(1).name, QStringLiteral("Ann Lee"));
    EXPECT_EQ(Ticket::Record::fromJson(record->toJson()), record) << "the stored copy reads back";

    for (const char* unreadable :
         {R"({"issued":"x","code":"AB12","invites":0})",           // no "no"
          R"({"no":"12","issued":"x","code":"AB12","invites":0})", // "no" as text
          R"({"no":12,"issued":"x","code":"AB12"})",               // no "invites"
          R"({"no":12,"issued":"x","code":"AB12","invites":0,"guests":[{"name":"x"}]})",
          R"({"error":"closed"})", "<html></html>"})
        EXPECT_EQ(Ticket::Record::fromJson(unreadable), std::nullopt) << unreadable;
}

TEST_F(UpdateStateTest, TheStoredTicketLoadsOnceAndWantsAWelcomeUntilWelcomed) {
    Ticket::Record record;
    record.no = 5;
    record.issued = QStringLiteral("2026-01-15T09:30:00.000Z");
    record.code = QStringLiteral("EF56");
    record.error = QStringLiteral("not stored");
    {
        // This object ends with the block, so the next Ticket has to get its record from storage.
        Ticket ticket;
        ticket.store(record);
    }
    Ticket ticket;
    EXPECT_FALSE(ticket.shouldWelcome()) << "nothing loaded yet";
    ticket.applyLaunchArguments({QStringLiteral("vantile-app")});
    ASSERT_TRUE(ticket.record());
    // `error` was set before storing and is dropped on the way.
    EXPECT_EQ(ticket.record()->error, std::nullopt);
    EXPECT_TRUE(ticket.shouldWelcome());
    defaults().set(QStringLiteral("ticketWelcomed"), true);
    EXPECT_FALSE(ticket.shouldWelcome());
    // "-ticket" asks for the welcome again although it is marked as done.
    ticket.applyLaunchArguments({QStringLiteral("vantile-app"), QStringLiteral("-ticket")});
    EXPECT_TRUE(ticket.shouldWelcome());
}

} // namespace
