/*
 * Checks the strings that ViewText builds for display: masked messages, scan headlines, play
 * labels, numbers, byte counts and dates. Literal inputs go straight into the helpers and the
 * returned text is compared with the expected text, so no window or store is needed. Most tests
 * walk a table of cases whose rows sit on either side of a boundary. The two date tests also
 * change the process-wide default locale, and they put the earlier one back before they end.
 */
#include "browse/ViewText.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// The mask has a fixed length whatever it replaces: "one" (3 characters) and "abcDEF123" (9) both
// become these eight bullets, so the length of a token does not show.
const QString bullets(8, QChar(0x2022));

// Position and duration are in seconds: 2700 of 6000 is minute 45 of 100. The other fields keep
// their defaults.
PlaybackMark markAt(double position, double duration) {
    PlaybackMark m;
    m.position = position;
    m.duration = duration;
    return m;
}

} // namespace

// A token runs up to the first ampersand, space, tab, quote of either kind or closing angle
// bracket, and what follows is kept. The key matches in any letter case and keeps its own
// spelling. A key with nothing after the equals sign stays as it is, without bullets.
TEST(ViewTextTest, PlexTokensAreMaskedWhereverTheyStand) {
    const struct {
        QString message, shown;
    } cases[] = {
        {"no token here", "no token here"},
        {"GET http://10.0.0.2:32400/library?X-Plex-Token=abcDEF123 failed",
         "GET http://10.0.0.2:32400/library?X-Plex-Token=" + bullets + " failed"},
        {"a?X-Plex-Token=one&b=2 and c?X-Plex-Token=two",
         "a?X-Plex-Token=" + bullets + "&b=2 and c?X-Plex-Token=" + bullets},
        {"x-plex-token=secret", "x-plex-token=" + bullets},
        {"<a href=\"u?X-Plex-Token=s3\">", "<a href=\"u?X-Plex-Token=" + bullets + "\">"},
        {"'X-Plex-Token=q' <X-Plex-Token=r>",
         "'X-Plex-Token=" + bullets + "' <X-Plex-Token=" + bullets + ">"},
        {"X-Plex-Token= empty", "X-Plex-Token= empty"},
        {"X-Plex-Token=a\tb", "X-Plex-Token=" + bullets + "\tb"},
    };
    // The input is appended to the failure text, because a mismatch inside a loop would otherwise
    // not say which row it came from.
    for (const auto& c : cases)
        EXPECT_EQ(ViewText::maskPlexToken(c.message), c.shown) << c.message.toStdString();
}

// A scan that has found nothing yet shows no count, and the file name passed to the phase does not
// appear. Matching prints both numbers even at 0 of 0. Phases with no work to count share one
// word.
TEST(ViewTextTest, ScanHeadlineFollowsThePhase) {
    const struct {
        LibraryPhase phase;
        QString headline;
    } cases[] = {
        {LibraryPhase::scanning(0, "a.mkv"), QString::fromUtf8("Loading…")},
        {LibraryPhase::scanning(1, ""), QString::fromUtf8("Loading — 1 items")},
        {LibraryPhase::scanning(2500, ""), QString::fromUtf8("Loading — 2500 items")},
        {LibraryPhase::matching(3, 12, "x"), "Matching 3 of 12"},
        {LibraryPhase::matching(0, 0, ""), "Matching 0 of 0"},
        {LibraryPhase::finished(QDateTime::currentDateTimeUtc()), "Working"},
        {LibraryPhase::failed("nope"), "Working"},
        {LibraryPhase::idle(), "Working"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ViewText::scanHeadline(c.phase), c.headline);
}

// Resuming needs a position above 30 seconds and below 92 % of the duration, both limits excluded:
// 5520 / 6000 is exactly 0.92 and starts over, 5519 / 6000 is just under and resumes. With a
// duration of 0 there is no fraction to take, so only the 30 seconds count. The kind of entry
// changes the wording only when there is nothing to resume.
TEST(ViewTextTest, ResumeLabelNeedsAMarkPastHalfAMinuteAndShortOfTheEnd) {
    MediaEntry film;
    film.kind = MediaKind::Movie;
    MediaEntry show;
    show.kind = MediaKind::Show;
    const struct {
        std::optional<PlaybackMark> mark;
        const char* movie;
        const char* series;
    } cases[] = {
        {markAt(2700, 6000), "Resume", "Resume"}, // 45 minutes of 100
        {markAt(20, 6000), "Play", "Play next"},  // not past 30 seconds
        {markAt(30, 6000), "Play", "Play next"},   {markAt(5700, 6000), "Play", "Play next"}, // 95 %
        {markAt(5520, 6000), "Play", "Play next"},                                            // exactly 92 %
        {markAt(5519, 6000), "Resume", "Resume"},  {markAt(45, 0), "Resume", "Resume"}, // no known duration
        {markAt(9000, 6000), "Play", "Play next"}, // past the end counts as the end
        {std::nullopt, "Play", "Play next"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ViewText::resumeLabel(film, c.mark), QString::fromLatin1(c.movie));
        EXPECT_EQ(ViewText::resumeLabel(show, c.mark), QString::fromLatin1(c.series));
    }
}

TEST(ViewTextTest, NumbersKeepCsRounding) {
    // 8.25 is exact in binary, so the tie goes to the even digit, 8.2. 8.35 is stored slightly
    // below its decimal value and gives 8.3. Rounding halves up would give 8.3 and 8.4.
    EXPECT_EQ(ViewText::printfNumber("%.1f", 8.25), "8.2");
    EXPECT_EQ(ViewText::printfNumber("%.1f", 8.35), "8.3");
    EXPECT_EQ(ViewText::twoDigits(5), "05");
    EXPECT_EQ(ViewText::twoDigits(12), "12");
    // Two digits are a minimum width, so a longer number is not cut.
    EXPECT_EQ(ViewText::twoDigits(100), "100");
}

// Units step by 1000, and precision grows with the unit: whole KB (345,600 becomes 346), one
// decimal for MB and GB, two for TB. Trailing zeros are dropped, hence "2 MB".
TEST(ViewTextTest, ByteCountsUseDecimalUnits) {
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {345'600, "346 KB"},
        {1'500'000, "1.5 MB"},
        {2'000'000, "2 MB"},
        {2'400'000'000, "2.4 GB"},
        {1'234'567'890'123, "1.23 TB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ViewText::byteCount(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST(ViewTextTest, DatesAreAbbreviated) {
    // A default-constructed QLocale is a copy of the current default, which makes it the value to
    // restore. The checks that follow are EXPECTs, so a failing one does not skip the restore.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const QDateTime at(QDate(2024, 3, 14), QTime(9, 5), Qt::LocalTime);
    EXPECT_EQ(ViewText::abbreviatedDate(at, false), "14 Mar 2024");
    EXPECT_TRUE(ViewText::abbreviatedDate(at, true).startsWith("14 Mar 2024, "));
    // An invalid date gives an empty string even when the time is asked for, with no stray comma.
    EXPECT_EQ(ViewText::abbreviatedDate(QDateTime(), true), "");
    QLocale::setDefault(previous);
}

TEST(ViewTextTest, TheShortenedTimeHasHoursAndMinutesOnly) {
    // The C locale's short time format carries seconds; the shortened style never shows them.
    const struct {
        QLocale locale;
        // Null selects the looser check on the start of the text, leaving the spelling of the day
        // half open.
        const char* time; // of 09:05:07
    } cases[] = {
        {QLocale::c(), "09:05"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "09:05"},
        {QLocale(QLocale::German, QLocale::Germany), "09:05"},
        {QLocale(QLocale::English, QLocale::UnitedStates), nullptr}, // 12-hour: "9:05" and the day half
    };
    const QLocale previous;
    const QDateTime at(QDate(2024, 3, 14), QTime(9, 5, 7), Qt::LocalTime);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        const QString text = ViewText::abbreviatedDate(at, true);
        // Takes what follows the first comma and space: in "14 Mar 2024, 09:05" they stand at
        // index 11, so the time starts at 13. The date part must not contain that pair itself.
        const QString time = text.mid(text.indexOf(QStringLiteral(", ")) + 2);
        if (c.time)
            EXPECT_EQ(time, QString::fromLatin1(c.time));
        else
            EXPECT_TRUE(time.startsWith(QStringLiteral("9:05"))) << time.toStdString();
        // The seconds are 07 because those digits occur in neither the hour nor the minutes, so
        // finding them means that seconds were printed.
        EXPECT_FALSE(time.contains(QStringLiteral("07"))) << time.toStdString();
    }
    QLocale::setDefault(previous);
    EXPECT_EQ(ViewText::shortTimeFormat(QLocale::c()), "HH:mm");
}
