// The beta deadline is 24 November 2026 at 00:00 local time. CTest runs this program with TZ set
// to New York and to Kolkata; the same issue date answers differently in the two.
#include "TestSupport.h"

#include "updates/Ticket.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

TEST(TicketBetaDeadline, AnIssueBeforeLocalMidnightCounts) {
    const QByteArray zone = qgetenv("TZ");
    if (zone != "America/New_York" && zone != "Asia/Kolkata") GTEST_SKIP() << "runs with TZ set by CTest";
    const bool newYork = zone == "America/New_York";
    ASSERT_EQ(QDateTime(QDate(2026, 11, 24), QTime(0, 0), Qt::LocalTime).offsetFromUtc(),
              newYork ? -5 * 3600 : 5 * 3600 + 1800)
        << "the process runs in the zone CTest gave it";

    struct Case {
        const char* issued;
        bool inNewYork;
        bool inKolkata;
    };
    const Case cases[] = {
        // New York's midnight is 05:00 UTC, Kolkata's 18:30 UTC the day before.
        {"2026-11-24T04:59:59.000Z", true, false},
        {"2026-11-24T04:59:59.999Z", true, false},
        {"2026-11-24T05:00:00.000Z", false, false},
        {"2026-11-23T23:59:59.000-05:00", true, false},
        {"2026-11-24T00:00:00.000-05:00", false, false},
        {"2026-11-23T18:29:59.000Z", true, true},
        {"2026-11-23T18:30:00.000Z", true, false},
        {"2026-11-23T23:59:59.999+05:30", true, true},
        {"2026-11-24T00:00:00.000+05:30", true, false},
        {"2026-11-23T18:29:59Z", false, false}, // no fraction: never a beta tester
        {"2020-01-01T00:00:00.000Z", true, true},
        {"2027-01-01T00:00:00.000Z", false, false},
    };
    ScopedXdgHome home;
    ScopedDefaults defaults;
    Ticket::Config config;
    config.serviceAddress = QUrl(QStringLiteral("https://vantile.app"));
    Ticket ticket(config);
    for (const Case& c : cases) {
        Ticket::Record record;
        record.no = 1;
        record.code = QStringLiteral("AB12");
        record.issued = QString::fromUtf8(c.issued);
        ticket.store(record);
        EXPECT_EQ(ticket.isBetaTester(), newYork ? c.inNewYork : c.inKolkata)
            << c.issued << " in " << zone.constData();
    }
    EXPECT_EQ(Ticket::betaDeadline().toUTC(), QDateTime(QDate(2026, 11, newYork ? 24 : 23),
                                                        QTime(newYork ? 5 : 18, newYork ? 0 : 30), Qt::UTC));
}

} // namespace
