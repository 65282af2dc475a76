// The ticket's rules that need no service: the form body, the interface address, the record's
// JSON, the signature and code cleaning, the issue date, the computed members, the launch
// arguments and the notifications. Runs with no session bus, so the keychain never answers.
#include "TestSupport.h"

#include "library/Keychain.h"
#include "platform/core/UserDefaults.h"
#include "updates/Ticket.h"
#include "updates/TicketProtocol.h"
#include "updates/TicketRules.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <ostream>

// Runs the ticket's pure functions over tables of inputs and expected results, then drives Ticket
// objects whose calls end before a request would be sent. Records come from fullRecord and
// bareRecord, go through toJson and fromJson or through store, and are compared as whole values,
// so a new field belongs in those builders too. The TicketStateTest tests read what the ticket
// wrote through its UserDefaults keys, and write those keys first to stand for an earlier launch.
// PrintTo sits in the global namespace beside QString because gtest finds it by argument-dependent
// lookup; inside the unnamed namespace it would not be picked up.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Decodes explicitly, so "é" or an emoji in a literal becomes the same UTF-16 text whatever the
// locale. QString treats null and empty as equal, so u8("") also matches a null result.
QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// ---------------------------------------------------------------- the form body

TEST(TicketFormBody, ValuesArePercentEncodedOutsideTheKeptSet) {
    // Values are encoded byte by byte from their UTF-8 form: "é" is two bytes and gives "%C3%A9",
    // while the emoji is four bytes and gives four groups.
    struct Case {
        QString value;
        QByteArray encoded;
    };
    // "&", "=", "+" and "%" have a meaning of their own in a form body, so leaving one bare would
    // change how the pair is read back: "a&b" would end the value after "a". The long punctuation
    // row fixes the kept set exactly, and the row after it covers the ASCII marks outside it.
    const Case cases[] = {
        {u8("Ann Lee"), "Ann%20Lee"},
        {u8("a&b"), "a%26b"},
        {u8("a=b"), "a%3Db"},
        {u8("a+b"), "a%2Bb"},
        {u8("é"), "%C3%A9"},
        {u8("100%"), "100%25"},
        {u8("#1"), "%231"},
        {u8("[x]"), "%5Bx%5D"},
        {u8("O'Neil (Jr)"), "O'Neil%20(Jr)"},
        {u8(""), ""},
        {u8("AZaz09-._~!$'()*,;:@/?"), "AZaz09-._~!$'()*,;:@/?"},
        {u8("\"<>\\^`{|}"), "%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {u8("line\nbreak\t"), "line%0Abreak%09"},
        {u8("🎬"), "%F0%9F%8E%AC"},
        {QString(QChar(0xD800)) + u8("x"), ""}, // not valid UTF-16: nothing after "="
    };
    for (const Case& c : cases)
        EXPECT_EQ(TicketProtocol::formValue(c.value), c.encoded) << c.value.toStdString();
}

// Pairs keep the order of the list, which the service tests rely on when they compare whole
// bodies. An empty value still writes its name and the equals sign.
TEST(TicketFormBody, PairsAreJoinedWithAmpersandsAndNamesStayAsTheyAre) {
    EXPECT_EQ(
        TicketProtocol::formBody({{u8("device"), u8("AB-12")}, {u8("name"), u8("")}, {u8("ink"), u8("red")}}),
        QByteArray("device=AB-12&name=&ink=red"));
    // No pairs give no bytes at all, not a lone separator.
    EXPECT_EQ(TicketProtocol::formBody({}), QByteArray());
}

TEST(TicketInterface, HttpsOrALoopbackHostOnly) {
    struct Case {
        const char* service;
        const char* api; // nullptr: no address
    };
    const Case cases[] = {
        {"https://vantile.app", "https://vantile.app/api/ticket"},
        {"https://vantile.app/", "https://vantile.app/api/ticket"},
        {"https://vantile.app:8443", "https://vantile.app:8443/api/ticket"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/api/ticket"},
        {"http://localhost:9", "http://localhost:9/api/ticket"},
        {"http://[::1]:9", "http://[::1]:9/api/ticket"},
        {"http://vantile.app", nullptr},
        {"http://10.0.0.1", nullptr},
        {"ftp://vantile.app", nullptr},
        {"file:///tmp", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> api = TicketProtocol::interfaceAddress(QUrl(u8(c.service)));
        // A row without an expected address ends here, because the checks further down dereference
        // the optional.
        if (!c.api) {
            EXPECT_FALSE(api.has_value()) << c.service;
            continue;
        }
        // Has to be an ASSERT: going on after a failure would dereference an empty optional.
        ASSERT_TRUE(api.has_value()) << c.service;
        EXPECT_EQ(api->toString(), u8(c.api));
        // requestAddress puts one more path segment after the interface address, so "claim" ends
        // up at "/api/ticket/claim".
        EXPECT_EQ(TicketProtocol::requestAddress(*api, u8("claim")).toString(), u8(c.api) + u8("/claim"));
    }
    // Fetching is the one request that carries the device in the query instead of a body, so it
    // has its own address builder.
    const QUrl api(u8("https://vantile.app/api/ticket"));
    EXPECT_EQ(TicketProtocol::fetchAddress(api, u8("0A1B-2C")).toString(),
              u8("https://vantile.app/api/ticket/me?device=0A1B-2C"));
}

// Transfer timeouts are in milliseconds: 12 seconds for a post, 60 for a fetch.
TEST(TicketInterface, RequestsCarryTheirTimeOutsAndHeaders) {
    const QUrl address(u8("https://vantile.app/api/ticket/claim"));
    const QNetworkRequest post = TicketProtocol::postRequest(address);
    EXPECT_EQ(post.transferTimeout(), 12000);
    // Comparing the whole list, not just the one header, makes the test fail when another raw
    // header is added to the request.
    EXPECT_EQ(post.rawHeaderList(), QList<QByteArray>{"Content-Type"});
    EXPECT_EQ(post.rawHeader("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    const QNetworkRequest get = TicketProtocol::fetchRequest(address);
    EXPECT_EQ(get.transferTimeout(), 60000);
    EXPECT_TRUE(get.rawHeaderList().isEmpty());
}

// ---------------------------------------------------------------- the record's JSON

const char* const fullTicket =
    R"({"no":7,"issued":"2026-01-15T09:30:00.000Z","code":"AB12","invitedBy":3,"invitedByName":"Kim",)"
    R"("invites":2,"guests":[{"no":8,"name":"Lou"},{"no":9}],"name":"Ann","ink":"red","error":"Nope"})";

// The value that fullTicket must parse to, so the two change together. It has an error on purpose:
// tests that store it can then show that the error is dropped.
Ticket::Record fullRecord() {
    Ticket::Record r;
    r.no = 7;
    r.issued = u8("2026-01-15T09:30:00.000Z");
    r.code = u8("AB12");
    r.invitedBy = 3;
    r.invitedByName = u8("Kim");
    r.invites = 2;
    // The second guest has no name in the JSON, which is kept apart from a guest whose name is
    // empty.
    r.guests = QList<Ticket::Guest>{{8, u8("Lou")}, {9, std::nullopt}};
    r.name = u8("Ann");
    r.ink = u8("red");
    r.error = u8("Nope");
    return r;
}

// Just the four required values, with every optional member unset. The issue date has no fraction
// of a second: it reads as text but does not parse as a date, so a test that needs a real date
// overwrites it.
Ticket::Record bareRecord() {
    Ticket::Record r;
    r.no = 7;
    r.issued = u8("2026-01-15T09:30:00Z");
    r.code = u8("AB12");
    r.invites = 0;
    return r;
}

// An empty optional never equals a record, so a failed parse fails this comparison as well.
TEST(TicketRecordJson, AFullReplyReadsEveryField) {
    EXPECT_EQ(Ticket::Record::fromJson(fullTicket), fullRecord());
}

TEST(TicketRecordJson, RequiredKeysMissingNullOrMistypedMakeItUnreadable) {
    // Each required key in turn, with the others as in a good reply.
    struct Key {
        const char* name;
        // Raw JSON text, quotes included, pasted into the document unchanged.
        const char* good;
        // The right value in the wrong JSON type, such as "7" in quotes for a number; no
        // conversion between text and number is expected.
        const char* mistyped;
    };
    const Key keys[] = {
        {"no", "7", "\"7\""},
        {"issued", "\"2026-01-15T09:30:00.000Z\"", "20260115"},
        {"code", "\"AB12\"", "1234"},
        {"invites", "0", "\"0\""},
    };
    // Builds an object with one key altered: a null replacement leaves the key out, any other text
    // takes the place of its value. document("no", "null") starts with {"no":null, and a name that
    // matches no key gives the complete good document.
    auto document = [&](const char* skipped, const char* replacement) {
        QByteArray out("{");
        for (const Key& k : keys) {
            if (qstrcmp(k.name, skipped) == 0 && !replacement) continue;
            // The buffer starts as "{" with size 1, so the comma depends on whether a pair was
            // written and not on the loop position. Leaving out "no", the first key, therefore
            // gives no leading comma.
            if (out.size() > 1) out.append(',');
            out.append('"').append(k.name).append("\":");
            out.append(qstrcmp(k.name, skipped) == 0 ? replacement : k.good);
        }
        // append returns a reference to the local buffer, but the lambda's deduced return type is
        // a plain QByteArray, so the caller gets its own copy.
        return out.append('}');
    };
    // The control: with no key altered the document must parse, so each refusal in the loop comes
    // from the one key that was changed.
    ASSERT_TRUE(Ticket::Record::fromJson(document("", nullptr)).has_value());
    for (const Key& k : keys) {
        EXPECT_FALSE(Ticket::Record::fromJson(document(k.name, nullptr))) << "missing " << k.name;
        EXPECT_FALSE(Ticket::Record::fromJson(document(k.name, "null"))) << "null " << k.name;
        EXPECT_FALSE(Ticket::Record::fromJson(document(k.name, k.mistyped))) << "mistyped " << k.name;
    }
}

TEST(TicketRecordJson, ReadingCases) {
    // The inside of an object without its braces, so a row can add keys before closing it. Its
    // values must stay equal to those of bareRecord, which most rows compare with.
    const QByteArray base = R"("no":7,"issued":"2026-01-15T09:30:00Z","code":"AB12","invites":0)";
    struct Case {
        const char* what;
        QByteArray json;
        std::optional<Ticket::Record> expected;
    };
    // Makes an expected record by applying one change to bareRecord, so a row states just its
    // difference. The optional wrapper matches the column in which std::nullopt stands for an
    // unreadable reply.
    auto with = [](auto change) {
        Ticket::Record r = bareRecord();
        change(r);
        return std::optional<Ticket::Record>(r);
    };
    // A null optional reads as absent, but an empty guest list stays a list and differs from no
    // list. One bad guest or one mistyped optional makes the whole reply unreadable instead of
    // being skipped. Unknown keys are ignored. A number counts by its value: 7.0 reads as 7 and
    // 7.5 is refused.
    const Case cases[] = {
        {"bare", "{" + base + "}", bareRecord()},
        {"guests null", "{" + base + R"(,"guests":null})", bareRecord()},
        {"guests empty", "{" + base + R"(,"guests":[]})",
         with([](auto& r) { r.guests = QList<Ticket::Guest>(); })},
        {"guest without name", "{" + base + R"(,"guests":[{"no":4}]})", with([](auto& r) {
             r.guests = QList<Ticket::Guest>{{4, std::nullopt}};
         })},
        {"guest with null name", "{" + base + R"(,"guests":[{"no":4,"name":null}]})", with([](auto& r) {
             // A null name and an absent name give the same guest.
             r.guests = QList<Ticket::Guest>{{4, std::nullopt}};
         })},
        {"guest without no", "{" + base + R"(,"guests":[{"no":4},{"name":"Lou"}]})", std::nullopt},
        {"guests not a list", "{" + base + R"(,"guests":{"no":4}})", std::nullopt},
        {"optionals null",
         "{" + base + R"(,"invitedBy":null,"invitedByName":null,"name":null,"ink":null,"error":null})",
         bareRecord()},
        {"optional mistyped", "{" + base + R"(,"name":5})", std::nullopt},
        {"invitedBy as text", "{" + base + R"(,"invitedBy":"3"})", std::nullopt},
        {"unknown keys", "{" + base + R"(,"stamp":"gold","extra":{"a":[1,2]},"no2":null})", bareRecord()},
        {"an integer written with a fraction",
         R"({"no":7.0,"issued":"2026-01-15T09:30:00Z","code":"AB12","invites":0})", bareRecord()},
        {"a fractional number", R"({"no":7.5,"issued":"2026-01-15T09:30:00Z","code":"AB12","invites":0})",
         std::nullopt},
        {"error only", R"({"error":"Something went wrong"})", std::nullopt},
        {"error with the ticket", "{" + base + R"(,"error":"Code already used"})",
         with([](auto& r) { r.error = u8("Code already used"); })},
        {"an HTML page", "<html><body>502 Bad Gateway</body></html>", std::nullopt},
        {"a list", "[{" + base + "}]", std::nullopt},
        {"empty", "", std::nullopt},
        {"trailing content", "{" + base + "} {}", std::nullopt},
        {"escaped text", R"({"no":7,"issued":"2026-01-15T09:30:00Z","code":"A\"B\\12\u00e9","invites":0})",
         with([](auto& r) { r.code = u8("A\"B\\12é"); })},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ticket::Record::fromJson(c.json), c.expected) << c.what;
}

TEST(TicketRecordJson, TheStoredCopyRoundTripsWithoutTheError) {
    // Collects values that a careless writer or reader would alter: characters that need escaping,
    // set but empty texts, and numbers at the edge.
    Ticket::Record odd = bareRecord();
    odd.name = u8("A \"quoted\"\nname\t\\ é 🎬 \u2028");
    // Set but empty, which has to come back as set; dropping empty texts on writing would turn it
    // into an absent ink.
    odd.ink = u8("");
    odd.guests = QList<Ticket::Guest>{{-1, u8("")}};
    // The lowest 64-bit value. It is written as a subtraction because 9223372036854775808 does not
    // fit a long long before the minus is applied.
    odd.invitedBy = -9223372036854775807LL - 1;
    for (const Ticket::Record& record : {fullRecord(), bareRecord(), odd}) {
        const QByteArray json = record.toJson();
        // The name is searched with its quotes, so a value that happens to contain the word would
        // not fail the check.
        EXPECT_FALSE(json.contains("\"error\"")) << json.constData();
        Ticket::Record expected = record;
        // Only the error may be lost on the way; all other members are compared as they were.
        expected.error.reset();
        EXPECT_EQ(Ticket::Record::fromJson(json), expected) << json.constData();
    }
    // Pins the exact bytes: the order of the keys, no spaces, and absent optionals left out rather
    // than written as null.
    EXPECT_EQ(bareRecord().toJson(),
              QByteArray(R"({"no":7,"issued":"2026-01-15T09:30:00Z","code":"AB12","invites":0})"));
}

// ---------------------------------------------------------------- cleaning

TEST(TicketRules, SignaturesAreCleanedThenCut) {
    // Runs of white space become one space, the ends are trimmed, and what is left is cut to 14
    // characters as a reader sees them, not 14 code units.
    struct Case {
        QString typed;
        QString kept;
    };
    const QString flag = u8("🇫🇷"); // one character, four code units
    // A letter and a combining accent: two code units, one character. The kept text must still be
    // in this two-unit form, so cleaning does not compose it.
    const QString accented = u8("e\u0301");
    // The row with inner spaces shows the order of the steps: it first shrinks to "ABCDEFGHIJKLM
    // NOP", and the first 14 characters are 13 letters and the space. Fifteen flags are 60 code
    // units and are cut to 56, so no flag is split.
    const Case cases[] = {
        {u8("  Ann \n\t  Lee  "), u8("Ann Lee")},
        {u8("Ann\r\nLee"), u8("Ann Lee")},
        {u8("\u00a0Ann\u2003\u2003Lee\u3000"), u8("Ann Lee")},
        {u8("ABCDEFGHIJKLMNOPQRST"), u8("ABCDEFGHIJKLMN")},
        {u8("ABCDEFGHIJKLMN    "), u8("ABCDEFGHIJKLMN")},
        {u8("ABCDEFGHIJKLM    NOP"), u8("ABCDEFGHIJKLM ")}, // cut after trimming: the space stays
        {flag.repeated(15), flag.repeated(14)},
        {accented.repeated(15), accented.repeated(14)},
        {u8("   "), u8("")},
        {u8(""), u8("")},
        {u8("Zoë"), u8("Zoë")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TicketRules::cleanName(c.typed), c.kept) << c.typed.toStdString();
}

TEST(TicketRules, OnlyTheFourInksStay) {
    for (const char* ink : {"red", "yellow", "green", "white"})
        EXPECT_EQ(TicketRules::checkedInk(u8(ink)), u8(ink));
    // Matching is exact, with no trimming and no change of case, so "Red" and "white " both fall
    // back to white.
    for (const char* ink : {"blue", "Red", "RED", " red", "", "white "})
        EXPECT_EQ(TicketRules::checkedInk(u8(ink)), u8("white")) << ink;
    EXPECT_EQ(Ticket::inks(), (QStringList{u8("red"), u8("yellow"), u8("green"), u8("white")}));
}

// The count is taken from the cleaned code because upper-casing can lengthen a text; counting what
// was typed would give another answer for "ßß", two characters that become four.
TEST(TicketRules, CodesAreTrimmedAndUpperCasedThenCounted) {
    struct Case {
        QString typed;
        QString code;
        qsizetype characters;
    };
    // The ligature in "ﬃx" expands to F, F and I, which with the X makes 4. The three accented
    // letters are six code units but count as 3.
    const Case cases[] = {
        {u8("  ab12  "), u8("AB12"), 4}, {u8("\tab12\n"), u8("AB12"), 4},
        {u8("abc"), u8("ABC"), 3},       {u8("ß"), u8("SS"), 2},
        {u8("ßß"), u8("SSSS"), 4},       {u8("straße"), u8("STRASSE"), 7},
        {u8("ﬃx"), u8("FFIX"), 4},       {u8("e\u0301e\u0301e\u0301"), u8("E\u0301E\u0301E\u0301"), 3},
        {u8("   "), u8(""), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TicketRules::cleanCode(c.typed), c.code) << c.typed.toStdString();
        EXPECT_EQ(TicketRules::characterCount(TicketRules::cleanCode(c.typed)), c.characters)
            << c.typed.toStdString();
    }
}

// Stricter than a general ISO date parser: a capital T, a fraction with at least one digit, and
// either a capital Z or an offset with a colon are all required.
TEST(TicketRules, TheIssueDateNeedsAFractionAndAZone) {
    struct Case {
        const char* text;
        const char* utc; // nullptr: does not parse
    };
    // Digits after the third are cut, not rounded: .1239999 gives .123. An offset is taken away to
    // reach UTC, so 09:30 at -05:30 is 15:00, and 23:59:59.999 at -01:00 falls in the next year.
    // Values out of range, such as 30 February or second 60, are refused and not carried over.
    const Case cases[] = {
        {"2026-01-15T09:30:00.000Z", "2026-01-15T09:30:00.000Z"},
        {"2026-01-15T09:30:00.5Z", "2026-01-15T09:30:00.500Z"},
        {"2026-01-15T09:30:00.123+02:00", "2026-01-15T07:30:00.123Z"},
        {"2026-01-15T09:30:00.1239999-05:30", "2026-01-15T15:00:00.123Z"},
        {"2026-12-31T23:59:59.999-01:00", "2027-01-01T00:59:59.999Z"},
        {"2026-01-15T09:30:00Z", nullptr},
        {"2026-01-15T09:30:00.000", nullptr},
        {"2026-01-15T09:30:00.Z", nullptr},
        {"2026-01-15T09:30.000Z", nullptr},
        {"2026-01-15 09:30:00.000Z", nullptr},
        {"2026-01-15t09:30:00.000Z", nullptr},
        {"2026-01-15T09:30:00.000z", nullptr},
        {"2026-01-15T09:30:00.000+0200", nullptr},
        {"2026-01-15T09:30:00.000+02", nullptr},
        {"2026-02-30T09:30:00.000Z", nullptr},
        {"2026-01-15T24:00:00.000Z", nullptr},
        {"2026-01-15T09:60:00.000Z", nullptr},
        {"2026-01-15T09:30:60.000Z", nullptr},
        {"2026-01-15T09:30:00.000Z ", nullptr},
        {"26-01-15T09:30:00.000Z", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QDateTime> parsed = TicketRules::parseIssued(u8(c.text));
        if (!c.utc) {
            EXPECT_FALSE(parsed.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(parsed.has_value()) << c.text;
        // Compared as UTC text with milliseconds, so the offset in which the parser returns the
        // date does not matter here.
        EXPECT_EQ(parsed->toUTC().toString(Qt::ISODateWithMs), u8(c.utc)) << c.text;
    }
}

// ---------------------------------------------------------------- the object without a service

class TicketStateTest : public ::testing::Test {
protected:
    // gtest makes a new fixture for each test, and these scopes live exactly as long as it does.
    // Tests count on starting with none of the ticket's keys stored.
    ScopedXdgHome home;
    ScopedDefaults defaultsScope;
    Keychain::Instance::Scope keychain{std::make_unique<Keychain::State>()};

    UserDefaults& defaults() { return UserDefaults::standard(); }
    static Ticket::Config config() {
        Ticket::Config c;
        c.serviceAddress = QUrl(u8("https://vantile.app"));
        return c;
    }
    // Writes the stored copy directly, as an earlier launch would have left it, without going
    // through any Ticket object. toJson leaves out the error, so a record put here comes back
    // without one.
    void putRecord(const Ticket::Record& record) { defaults().set(u8("ticketRecord"), record.toJson()); }
};

TEST_F(TicketStateTest, TheShareTextNamesTheNumberTheHomePageAndTheCode) {
    Ticket ticket(config());
    EXPECT_EQ(ticket.shareText(), u8(""));
    Ticket::Record record = bareRecord();
    // A long number shows that the text has no digit grouping.
    record.no = 1234567;
    ticket.store(record);
    EXPECT_EQ(ticket.shareText(),
              u8("I'm No. 1234567 on Vantile. Get it at https://vantile.app and enter my code "
                 "AB12 when it opens — we both get a stamp."));
    // The address in the text comes from the configuration, so a ticket set up for another service
    // names that one.
    Ticket::Config other = config();
    other.serviceAddress = QUrl(u8("https://tickets.example.org"));
    Ticket elsewhere(other);
    elsewhere.store(record);
    EXPECT_TRUE(elsewhere.shareText().contains(u8(" at https://tickets.example.org and ")));
}

TEST_F(TicketStateTest, LoadReadsTheStoredCopyOnce) {
    putRecord(fullRecord());
    Ticket ticket(config());
    // Constructing a ticket reads nothing; the stored copy appears only after load.
    EXPECT_FALSE(ticket.hasRecord());
    ticket.load();
    Ticket::Record expected = fullRecord();
    expected.error.reset();
    EXPECT_EQ(ticket.record(), expected);

    // The stored copy changes behind the object's back, and a second load must not replace what is
    // in memory.
    putRecord(bareRecord());
    ticket.load();
    EXPECT_EQ(ticket.record(), expected) << "read once per object";

    // JSON that is cut short counts as no record and not as a failure. The same holds further down
    // for a text value where bytes are expected.
    defaults().set(u8("ticketRecord"), QByteArray("{\"no\":"));
    Ticket unreadable(config());
    unreadable.load();
    EXPECT_FALSE(unreadable.hasRecord());
    defaults().set(u8("ticketRecord"), u8("not data"));
    Ticket mistyped(config());
    mistyped.load();
    EXPECT_FALSE(mistyped.hasRecord());
}

// The error is removed from the copy in memory and from the stored one, so a message from the
// service never outlives the reply that brought it.
TEST_F(TicketStateTest, StoreKeepsTheRecordWithoutItsError) {
    Ticket ticket(config());
    ticket.store(fullRecord());
    EXPECT_FALSE(ticket.record()->error.has_value());
    const QByteArray stored = defaults().data(u8("ticketRecord"));
    EXPECT_FALSE(stored.contains("error"));
    Ticket::Record expected = fullRecord();
    expected.error.reset();
    EXPECT_EQ(Ticket::Record::fromJson(stored), expected);
}

TEST_F(TicketStateTest, LaunchArguments) {
    struct Case {
        QStringList arguments;
        bool record;    // a record after
        bool welcome;   // shouldWelcome after
        bool refreshed; // "ticketRefreshedAt" still there
        bool deviceDeleted;
    };
    // Switches match as whole arguments, so "--ticket" or "-resetTicket=1" do nothing. Reset wins
    // in either order. Even the row without switches ends with a record, which shows that applying
    // the arguments loads the stored copy.
    const Case cases[] = {
        {{}, true, false, true, false},
        {{u8("-ticket")}, true, true, true, false},
        {{u8("-resetTicket")}, false, false, false, true},
        {{u8("-ticket"), u8("-resetTicket")}, false, false, false, true},
        {{u8("-resetTicket"), u8("-ticket")}, false, false, false, true},
        {{u8("--ticket"), u8("-resetTicket=1"), u8("-ticketX")}, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u8(" ")).toStdString());
        // A state of its own for each row; otherwise a deletion remembered from one row would show
        // up in the next row's keychain check.
        const Keychain::Instance::Scope freshKeychain{std::make_unique<Keychain::State>()};
        // Every row starts from the same full set of keys, welcome already shown, so what differs
        // afterwards is the work of the switches.
        putRecord(bareRecord());
        defaults().set(u8("ticketWelcomed"), true);
        defaults().set(u8("ticketRefreshedAt"), 1.5e9);
        defaults().set(u8("ticketNameSynced"), true);
        defaults().set(u8("ticketPendingCode"), u8("WXYZ"));

        Ticket ticket(config());
        QStringList arguments = c.arguments;
        // The list begins with the program name, as the application's own argument list does.
        arguments.prepend(u8("vantile-app"));
        ticket.applyLaunchArguments(arguments);
        EXPECT_EQ(ticket.hasRecord(), c.record);
        EXPECT_EQ(defaults().contains(u8("ticketRecord")), c.record);
        EXPECT_EQ(ticket.shouldWelcome(), c.welcome);
        EXPECT_EQ(defaults().contains(u8("ticketRefreshedAt")), c.refreshed);
        // These stay whatever the switches.
        EXPECT_TRUE(defaults().boolValue(u8("ticketNameSynced")));
        EXPECT_EQ(defaults().string(u8("ticketPendingCode")), u8("WXYZ"));
        // The outer optional says whether the keychain state knows anything about the account, the
        // inner one whether there is an item. This value means "known to have none", which a
        // deletion leaves behind, while a plain std::nullopt means the account was never looked
        // at.
        const std::optional<std::optional<QString>> noItem{std::in_place};
        if (c.deviceDeleted)
            EXPECT_EQ(Keychain::cached(u8("ticketDevice")), noItem);
        else
            EXPECT_EQ(Keychain::cached(u8("ticketDevice")), std::nullopt) << "not touched";
    }
}

TEST_F(TicketStateTest, SigningBeforeTheTicketOnlyChangesTheDraft) {
    Ticket ticket(config());
    EXPECT_EQ(ticket.name(), u8(""));
    EXPECT_EQ(ticket.ink(), u8("white"));
    // Two signals are counted because they follow different rules: the draft's fires on each
    // assignment, the record's only when a shown value changes.
    SignalCount drafts(&ticket, &Ticket::draftNameChanged);
    SignalCount records(&ticket, &Ticket::recordChanged);
    // The draft is cleaned like a signature that is sent: the name loses its extra white space and
    // "blue" becomes white.
    QCoro::waitFor(ticket.sign(u8("  Ann \n\t  Lee  "), u8("blue")));
    ASSERT_TRUE(ticket.draft().has_value());
    EXPECT_EQ(*ticket.draft(), (Ticket::Draft{u8("Ann Lee"), u8("white")}));
    EXPECT_EQ(ticket.name(), u8("Ann Lee"));
    EXPECT_EQ(ticket.draftName(), u8("Ann Lee"));
    EXPECT_EQ(ticket.ink(), u8("white"));
    EXPECT_FALSE(ticket.hasRecord());
    EXPECT_FALSE(defaults().contains(u8("ticketRecord")));
    EXPECT_FALSE(defaults().contains(u8("ticketNameSynced")));

    // Already clean and equal to the draft, so just the draft signal fires again.
    QCoro::waitFor(ticket.sign(u8("Ann Lee"), u8("white")));
    EXPECT_EQ(drafts.count(), 2) << "every assignment notifies";
    EXPECT_EQ(records.count(), 1) << "the signature changed once";

    QCoro::waitFor(ticket.sign(u8("Kim"), u8("green")));
    EXPECT_EQ(ticket.name(), u8("Kim"));
    EXPECT_EQ(ticket.ink(), u8("green"));

    // The record's own signature wins, an empty name included; its absent ink does not.
    Ticket::Record record = bareRecord();
    // Set but empty, so it hides the draft's "Kim"; the ink is not set, so the draft's green still
    // shows.
    record.name = u8("");
    ticket.store(record);
    EXPECT_EQ(ticket.name(), u8(""));
    EXPECT_EQ(ticket.ink(), u8("green"));
    record.ink = u8("yellow");
    ticket.store(record);
    EXPECT_EQ(ticket.ink(), u8("yellow"));

    Ticket restarted(config());
    EXPECT_FALSE(restarted.draft().has_value()) << "the draft is never stored";
}

TEST_F(TicketStateTest, MembersNotifyOnlyWhenTheyChange) {
    Ticket ticket(config());
    SignalCount records(&ticket, &Ticket::recordChanged);
    SignalCount drafts(&ticket, &Ticket::draftNameChanged);
    // The second store holds an equal record and must not notify.
    ticket.store(bareRecord());
    ticket.store(bareRecord());
    EXPECT_EQ(records.count(), 1);
    Ticket::Record withError = bareRecord();
    withError.error = u8("ignored");
    ticket.store(withError);
    EXPECT_EQ(records.count(), 1) << "the error is not kept, so nothing changed";
    Ticket::Record guests = bareRecord();
    // Storing a guest without a name and then naming the guest are two changes, which takes the
    // count from 1 to 3.
    guests.guests = QList<Ticket::Guest>{{1, std::nullopt}};
    ticket.store(guests);
    guests.guests->first().name = u8("Lou");
    ticket.store(guests);
    EXPECT_EQ(records.count(), 3) << "guests compare element by element";

    ticket.setDraftName(u8("A"));
    ticket.setDraftName(u8("A"));
    EXPECT_EQ(drafts.count(), 2);
    EXPECT_EQ(records.count(), 3) << "with a record the draft shows nowhere";

    // A code that is too short sets the message once.
    SignalCount errors(&ticket, &Ticket::lastErrorChanged);
    SignalCount busy(&ticket, &Ticket::busyChanged);
    // Both codes are under four characters once trimmed. The second attempt sets the same message
    // again, which does not notify.
    EXPECT_FALSE(QCoro::waitFor(ticket.redeem(u8("ab"))));
    EXPECT_FALSE(QCoro::waitFor(ticket.redeem(u8(" abc "))));
    EXPECT_EQ(ticket.lastError(), u8("That doesn't look like a code."));
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(busy.count(), 0) << "nothing was sent";
}

// Without a ticket there is nothing to redeem against, so an acceptable code is stored for the
// claim and reported as accepted at once.
TEST_F(TicketStateTest, ACodeBeforeTheTicketIsKeptForTheClaim) {
    Ticket ticket(config());
    SignalCount errors(&ticket, &Ticket::lastErrorChanged);
    EXPECT_TRUE(QCoro::waitFor(ticket.redeem(u8("  ab12 "))));
    EXPECT_EQ(defaults().string(u8("ticketPendingCode")), u8("AB12"));
    EXPECT_TRUE(QCoro::waitFor(ticket.redeem(u8("straße"))));
    EXPECT_EQ(defaults().string(u8("ticketPendingCode")), u8("STRASSE")) << "the later code replaces it";
    // Becomes "SS", two characters, and is refused; a refused code must leave the one kept earlier
    // alone.
    EXPECT_FALSE(QCoro::waitFor(ticket.redeem(u8("ß"))));
    EXPECT_EQ(defaults().string(u8("ticketPendingCode")), u8("STRASSE"));
    EXPECT_EQ(errors.count(), 1);
    EXPECT_FALSE(ticket.busy());
}

TEST_F(TicketStateTest, WelcomeAndBetaNeedARecord) {
    Ticket ticket(config());
    EXPECT_FALSE(ticket.shouldWelcome());
    EXPECT_FALSE(ticket.isBetaTester());
    Ticket::Record record = bareRecord();
    // Has a fraction and lies before the deadline, so it counts; the date in bareRecord would not.
    record.issued = u8("2026-01-15T09:30:00.000Z");
    ticket.store(record);
    EXPECT_TRUE(ticket.shouldWelcome());
    EXPECT_TRUE(ticket.isBetaTester());
    // Read from the defaults at each call, so the answer changes without touching the ticket.
    defaults().set(u8("ticketWelcomed"), true);
    EXPECT_FALSE(ticket.shouldWelcome());

    record.issued = u8("2026-01-15T09:30:00Z"); // no fraction: never a date
    ticket.store(record);
    EXPECT_FALSE(ticket.isBetaTester());
    record.issued = u8("2027-01-15T09:30:00.000Z");
    ticket.store(record);
    EXPECT_FALSE(ticket.isBetaTester());
}

TEST_F(TicketStateTest, TheViewsRecordFieldsAndGuests) {
    Ticket ticket(config());
    // Without a record the views get plain values instead of optionals: 0 for the number and -1
    // for no inviter.
    EXPECT_EQ(ticket.number(), 0);
    EXPECT_EQ(ticket.invitedBy(), -1);
    EXPECT_TRUE(ticket.guestList().isEmpty());
    ticket.store(fullRecord());
    EXPECT_EQ(ticket.number(), 7);
    EXPECT_EQ(ticket.code(), u8("AB12"));
    EXPECT_EQ(ticket.invitedBy(), 3);
    EXPECT_EQ(ticket.invitedByName(), u8("Kim"));
    const QVariantList guests = ticket.guestList();
    ASSERT_EQ(guests.size(), 2);
    EXPECT_EQ(guests[0].toMap().value(u8("name")).toString(), u8("Lou"));
    // A guest without a name has no such key in the map, which lets a view tell it from an empty
    // name.
    EXPECT_FALSE(guests[1].toMap().contains(u8("name")));
    EXPECT_EQ(guests[1].toMap().value(u8("no")).toLongLong(), 9);
}

} // namespace
