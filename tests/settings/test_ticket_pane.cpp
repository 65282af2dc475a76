/*
 * Checks the heading of the ticket pane at three levels. The static text functions are run over a
 * table of inputs, then a live pane is followed while its ticket takes new records, and last comes
 * the choice of which ticket a pane shows. The stored record and the application ticket are shared
 * by the whole process, so the tests that touch them clear them again.
 */
#include "settings/TicketPaneState.h"

#include "TestSupport.h"
#include "platform/core/UserDefaults.h"
#include "updates/Ticket.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

// The ticket pane's heading by the ticket's record and whether it was issued in the beta.
namespace {

TEST(TicketPaneHeading, TitleAndDescriptionByRecordAndBetaState) {
    struct Case {
        bool hasRecord;
        qint64 number;
        bool betaTester;
        const char* title;
        const char* description;
    };
    // Without a record the number is ignored, so 42 still gives "Your ticket". With one, even 0 is
    // printed, so the record's presence decides and not the number. Large numbers get no
    // separators.
    const Case cases[] = {
        {false, 0, false, "Your ticket", "Stamps arrive as friends join."},
        {false, 42, true, "Your ticket", "Beta tester. Stamps arrive as friends join."},
        {true, 42, false, "Ticket No. 42", "Stamps arrive as friends join."},
        {true, 42, true, "Ticket No. 42", "Beta tester. Stamps arrive as friends join."},
        {true, 1234567, false, "Ticket No. 1234567", "Stamps arrive as friends join."},
        {true, 0, false, "Ticket No. 0", "Stamps arrive as friends join."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(TicketPaneState::titleFor(c.hasRecord, c.number), QString::fromUtf8(c.title));
        EXPECT_EQ(TicketPaneState::descriptionFor(c.betaTester), QString::fromUtf8(c.description));
    }
}

Ticket::Record issued(qint64 number, const char* when) {
    Ticket::Record r;
    r.no = number;
    r.issued = QString::fromLatin1(when);
    r.code = QStringLiteral("K7QF2M");
    return r;
}

TEST(TicketPaneHeading, FollowsTheRecordWithoutBeingMadeAgain) {
    // A record left in the defaults by an earlier run must not supply the first heading.
    UserDefaults::standard().remove(QStringLiteral("ticketRecord"));
    Ticket ticket;
    TicketPaneState pane;
    pane.setTicket(&ticket);
    // Made after setTicket, so only changes caused by later records are counted.
    QSignalSpy changed(&pane, &TicketPaneState::headingChanged);
    EXPECT_EQ(pane.title(), "Your ticket");
    EXPECT_EQ(pane.description(), "Stamps arrive as friends join.");

    // Issued in the beta, then a record from after its end.
    ticket.store(issued(42, "2026-09-14T10:00:00.000Z"));
    // At least one signal is needed; how many a single store sends is left open.
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(pane.title(), "Ticket No. 42");
    EXPECT_EQ(pane.description(), "Beta tester. Stamps arrive as friends join.");
    ticket.store(issued(43, "2027-02-01T10:00:00.000Z"));
    EXPECT_EQ(pane.title(), "Ticket No. 43");
    EXPECT_EQ(pane.description(), "Stamps arrive as friends join.");

    // No ticket at all reads as one without a record.
    pane.setTicket(nullptr);
    EXPECT_EQ(pane.title(), "Your ticket");
    UserDefaults::standard().remove(QStringLiteral("ticketRecord"));
}

TEST(TicketPaneHeading, ThePaneShowsTheApplicationsTicketUnlessGivenAnother) {
    Ticket application;
    Ticket other;
    // Must be set before the pane is made, since the pane gets its ticket without a call to
    // setTicket.
    TicketPaneState::setApplicationTicket(&application);
    TicketPaneState pane;
    EXPECT_EQ(pane.ticket(), &application);
    pane.setTicket(&other);
    EXPECT_EQ(pane.ticket(), &other);
    // The pointer is static and would outlast the local ticket, so it is cleared here. A pane made
    // afterwards has no ticket.
    TicketPaneState::setApplicationTicket(nullptr);
    TicketPaneState none;
    EXPECT_EQ(none.ticket(), nullptr);
}

} // namespace
