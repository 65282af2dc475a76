/*
 * Checks the functions that turn an updater state into what the notices show, without a window or
 * QML. Small builders make a release or a state of a given kind, tables pair these inputs with the
 * expected content, and loops put each row through percentage(), banner() or pill(). The running
 * version is passed in as an argument, not set on the application. Symbols are also looked up in
 * the icon table, so a renamed glyph fails here and not as a blank icon on screen.
 */
#include "design/Icons.h"
#include "updates/UpdateNotices.h"

#include <gtest/gtest.h>

#include <limits>

using UpdateNotices::Banner;
using UpdateNotices::Pill;

namespace {

// Without notes the field stays an empty string, which stands for a release that has none. The
// build is the same for each version, so rows differ only in version and notes.
Updater::Release release(const QString& version, const QString& notes = {}) {
    Updater::Release r;
    r.version = version;
    r.build = 42;
    r.notes = notes;
    r.url = QUrl(QStringLiteral("https://vantile.app/releases/Vantile-%1.tar.xz").arg(version));
    return r;
}

// Sets the kind alone. Rows that need a fraction, message or image fill it in afterwards.
Updater::State state(Updater::Kind kind) {
    Updater::State s;
    s.kind = kind;
    return s;
}

// The fraction goes in as given, without rounding or clamping: 0 and 0.005 both come to 0 percent,
// yet the texts expected for them differ.
Updater::State downloading(double fraction) {
    Updater::State s = state(Updater::Kind::Downloading);
    s.fraction = fraction;
    return s;
}

// Carries the archive's file URL as well as the kind. The texts expected for this state are fixed
// wording and don't contain the path.
Updater::State downloaded() {
    Updater::State s = state(Updater::Kind::Downloaded);
    s.image = QUrl::fromLocalFile(QStringLiteral("/home/user/Downloads/Vantile-2.1.tar.xz"));
    return s;
}

// The version taken as running. It comes back as "you have 2.0.3" in an offer and as "Updated to
// 2.0.3" in the confirmation.
const QString current = QStringLiteral("2.0.3");

// Truncating keeps 100 for a full download: 0.999 gives 99. Values outside 0 to 1 are clamped, so
// -0.2 gives 0 and 1.7 gives 100. NaN must give 0 and needs care in any change, because its
// comparisons are false and converting it to an int is undefined.
TEST(UpdateNoticesTest, PercentageIsTheFractionTruncated) {
    const struct {
        double fraction;
        int percent;
    } cases[] = {{0, 0},      {0.005, 0},  {0.01, 1},
                 {0.456, 45}, {0.999, 99}, {1.0, 100},
                 {0.29, 28}, // 0.29 × 100 is 28.999…: truncated, as the rule says
                 {-0.2, 0},   {1.7, 100},  {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(UpdateNotices::percentage(c.fraction), c.percent) << c.fraction;
}

TEST(UpdateNoticesTest, TheBannerFollowsTheState) {
    const struct {
        Updater::State state;
        Banner kind;
        const char* title;
        const char* detail;
    } cases[] = {
        {Updater::State::idle(), Banner::None, "", ""},
        {state(Updater::Kind::Checking), Banner::None, "", ""},
        {state(Updater::Kind::UpToDate), Banner::None, "", ""},
        {[] {
             // The message is filled in so that the row shows a failure giving no banner even when
             // there is a text to show.
             Updater::State s = state(Updater::Kind::Failed);
             s.message = QStringLiteral("The network connection was lost.");
             return s;
         }(),
         Banner::None, "", ""},
        {Updater::State::available(release(QStringLiteral("2.1"))), Banner::Offer, "Vantile 2.1 is available",
         "you have 2.0.3"},
        // The version exactly as the feed gives it.
        {Updater::State::available(release(QStringLiteral("v2.1-beta 3"))), Banner::Offer,
         "Vantile v2.1-beta 3 is available", "you have 2.0.3"},
        {downloading(0), Banner::Progress, "Downloading update…", ""},
        {downloading(0.005), Banner::Progress, "Downloading update… 0%", ""},
        {downloading(0.456), Banner::Progress, "Downloading update… 45%", ""},
        {downloading(0.999), Banner::Progress, "Downloading update… 99%", ""},
        {downloading(1.0), Banner::Progress, "Downloading update… 100%", ""},
        {state(Updater::Kind::Installing), Banner::Installing, "Installing update…",
         "Vantile will relaunch on its own in a moment."},
        {downloaded(), Banner::Downloaded, "Update downloaded",
         "Vantile couldn't replace itself where it's installed, so the update archive opened instead. Unpack "
         "it "
         "in place of the old copy, then reopen it."},
    };
    for (const auto& c : cases) {
        const UpdateNotices::BannerContent content = UpdateNotices::banner(c.state, current);
        SCOPED_TRACE(c.title);
        EXPECT_EQ(content.kind, c.kind);
        // The expected texts hold an ellipsis, which is outside Latin-1, so they are read as
        // UTF-8.
        EXPECT_EQ(content.title, QString::fromUtf8(c.title));
        EXPECT_EQ(content.detail, QString::fromUtf8(c.detail));
        // Comparing with a default object also covers the fields not checked above, such as the
        // symbol and the two progress parts.
        if (c.kind == Banner::None) {
            EXPECT_EQ(content, UpdateNotices::BannerContent{});
        }
        // Notes belong to the offer alone; what an offer does with them is tested further down.
        if (c.kind != Banner::Offer) {
            EXPECT_TRUE(content.notes.isEmpty());
        }
    }
}

// The progress line also comes in two parts, so that a view can animate the digits while the words
// stand still. For 0.456 the title is "Downloading update… 45%", the lead is "Downloading update…"
// and the number is "45", without the space or the percent sign.
TEST(UpdateNoticesTest, TheProgressLineSplitsItsNumberForTheRoll) {
    const struct {
        double fraction;
        const char* number;
    } cases[] = {{0, ""}, {0.005, "0"}, {0.456, "45"}, {0.999, "99"}, {1.0, "100"}};
    for (const auto& c : cases) {
        const UpdateNotices::BannerContent content = UpdateNotices::banner(downloading(c.fraction), current);
        EXPECT_EQ(content.progressLead, QStringLiteral("Downloading update…"));
        // At exactly 0 the number is empty, not "0": no percentage is shown until some progress is
        // known. From 0.005 on there is one, even though it truncates to 0.
        EXPECT_EQ(content.progressNumber, QString::fromLatin1(c.number)) << c.fraction;
    }
}

// Tags, the entity and the line break must come through untouched. Escaping here would turn
// "&amp;" into "&amp;amp;", and stripping tags would lose the "<b>"; it is for the view to show
// the string as plain text.
TEST(UpdateNoticesTest, TheOfferCarriesTheNotesVerbatim) {
    const QString notes = QStringLiteral("<b>Faster</b> scans &amp; a new grid.\nSecond line.");
    EXPECT_EQ(UpdateNotices::banner(Updater::State::available(release(QStringLiteral("2.1"), notes)), current)
                  .notes,
              notes);
    // A release without notes gives empty notes, with no substitute text, unlike the pill's
    // tooltip, which falls back to "Download 2.1".
    EXPECT_TRUE(UpdateNotices::banner(Updater::State::available(release(QStringLiteral("2.1"))), current)
                    .notes.isEmpty());
}

TEST(UpdateNoticesTest, ThePillFollowsTheStateAndTheMarkerComesFirst) {
    const QString notes = QStringLiteral("Faster scans.\n<i>Not markup</i>");
    const struct {
        Updater::State state;
        // The version updated from, or nullopt when there is no update to confirm. With "1.9" the
        // text names the running version, "Updated to 2.0.3", and the tooltip names the marker,
        // "You were on 1.9".
        std::optional<QString> marker;
        Pill kind;
        const char* symbol;
        const char* text;
        QString tooltip;
    } cases[] = {
        {Updater::State::idle(), std::nullopt, Pill::None, "", "", {}},
        {state(Updater::Kind::Checking), std::nullopt, Pill::None, "", "", {}},
        {state(Updater::Kind::UpToDate), std::nullopt, Pill::None, "", "", {}},
        {state(Updater::Kind::Failed), std::nullopt, Pill::None, "", "", {}},
        {Updater::State::available(release(QStringLiteral("2.1"))), std::nullopt, Pill::Offer,
         "arrow.down.circle.fill", "Update to 2.1", QStringLiteral("Download 2.1")},
        {Updater::State::available(release(QStringLiteral("2.1"), notes)), std::nullopt, Pill::Offer,
         "arrow.down.circle.fill", "Update to 2.1", notes},
        {downloading(0), std::nullopt, Pill::Downloading, "arrow.down.circle", "Downloading…", {}},
        {downloading(0.005), std::nullopt, Pill::Downloading, "arrow.down.circle", "Downloading 0%", {}},
        {downloading(0.456), std::nullopt, Pill::Downloading, "arrow.down.circle", "Downloading 45%", {}},
        {downloading(1.0), std::nullopt, Pill::Downloading, "arrow.down.circle", "Downloading 100%", {}},
        {state(Updater::Kind::Installing),
         std::nullopt,
         Pill::Installing,
         "gearshape.fill",
         "Installing…",
         {}},
        {downloaded(), std::nullopt, Pill::Ready, "shippingbox.fill", "Ready to install", {}},
        // With the marker, the confirmation whatever the state.
        {Updater::State::idle(), QStringLiteral("1.9"), Pill::Confirmation, "checkmark.circle.fill",
         "Updated to 2.0.3", QStringLiteral("You were on 1.9")},
        {Updater::State::available(release(QStringLiteral("2.1"), notes)), QStringLiteral("1.9"),
         Pill::Confirmation, "checkmark.circle.fill", "Updated to 2.0.3", QStringLiteral("You were on 1.9")},
        {downloading(0.5), QStringLiteral("1.9"), Pill::Confirmation, "checkmark.circle.fill",
         "Updated to 2.0.3", QStringLiteral("You were on 1.9")},
        {state(Updater::Kind::Failed), QStringLiteral("1.9"), Pill::Confirmation, "checkmark.circle.fill",
         "Updated to 2.0.3", QStringLiteral("You were on 1.9")},
    };
    for (const auto& c : cases) {
        const UpdateNotices::PillContent content = UpdateNotices::pill(c.state, c.marker, current);
        // Several rows share a text, so the marker is added to help tell them apart in a failure.
        SCOPED_TRACE(std::string(c.text) + " / marker " +
                     c.marker.value_or(QStringLiteral("none")).toStdString());
        EXPECT_EQ(content.kind, c.kind);
        EXPECT_EQ(content.symbol, QString::fromLatin1(c.symbol));
        EXPECT_EQ(content.text, QString::fromUtf8(c.text));
        EXPECT_EQ(content.tooltip, c.tooltip);
        // Every symbol shown has a glyph.
        if (!content.symbol.isEmpty()) {
            EXPECT_TRUE(Icons::table().contains(content.symbol));
        }
    }
}

// Neither text may shorten the version. Fitting a long one into the space on screen is left to the
// views.
TEST(UpdateNoticesTest, ALongVersionIsKeptWhole) {
    const QString version = QStringLiteral("2.1.0-release-candidate-with-a-very-long-name.20261227");
    EXPECT_EQ(UpdateNotices::pill(Updater::State::available(release(version)), std::nullopt, current).text,
              QStringLiteral("Update to ") + version);
    EXPECT_EQ(UpdateNotices::banner(Updater::State::available(release(version)), current).title,
              QStringLiteral("Vantile ") + version + QStringLiteral(" is available"));
}

TEST(UpdateNoticesTest, BannerSymbolsHaveGlyphs) {
    // Only the offer and the downloaded banner are required to have a symbol here. The non-empty
    // check comes first, so a missing symbol is reported as such and not just as a failed lookup.
    for (const Updater::State& s :
         {Updater::State::available(release(QStringLiteral("2.1"))), downloaded()}) {
        const QString symbol = UpdateNotices::banner(s, current).symbol;
        EXPECT_FALSE(symbol.isEmpty());
        EXPECT_TRUE(Icons::table().contains(symbol)) << symbol.toStdString();
    }
    // This name doesn't come from banner() or pill(), so it is looked up directly.
    EXPECT_TRUE(Icons::table().contains(QStringLiteral("appletv.fill")));
}

} // namespace
