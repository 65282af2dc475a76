/*
 * Exercises PlexClient's transcode negotiation, its stop request, the search for a parameter set
 * the server accepts, and the rewriting of direct-connect addresses for streaming. Tests on the
 * fixture first install routes on a fake HTTP server, then run one client call to its end, then
 * check both the returned value and the requests the server recorded. Decision answers are queued,
 * so a negotiation that asks twice can be given two different bodies. Routes and the request log
 * last longer than one call, so a test that makes several replaces or clears them in between. The
 * stream base tests need no server and compare addresses as text.
 */
#include "PlexTestSupport.h"

#include "plex/PlexIdentity.h"

#include <QUrlQuery>

#include <deque>

using namespace plex_test;
using Reply = FakeHttpServer::Reply;

namespace {

const QString kDecision = QStringLiteral("/video/:/transcode/universal/decision");
// transcodeStart only builds an address on this path and never requests it, so the request counts
// in the negotiation tests are decision requests alone. The variant finder does fetch it.
const QString kStart = QStringLiteral("/video/:/transcode/universal/start.m3u8");
const QString kStop = QStringLiteral("/video/:/transcode/universal/stop");

// The commas between codecs are part of the value as the three characters "%2C". Comparisons with
// a query value that was decoded once rely on this; plain commas here would not match.
const QString kMp4Profile = QStringLiteral("add-transcode-target(type=videoProfile&context=streaming&"
                                           "protocol=hls&container=mp4&videoCodec=h264%2Chevc&"
                                           "audioCodec=aac%2Cac3%2Ceac3%2Cmp3)");
// The fallback target, sent in the second decision request. Besides the container it differs from
// the mp4 target in offering h264 alone, without hevc.
const QString kMpegtsProfile = QStringLiteral(
    "add-transcode-target(type=videoProfile&context=streaming&protocol=hls&container=mpegts&videoCodec=h264&"
    "audioCodec=aac%2Cac3%2Ceac3%2Cmp3)");
const QString kSubtitleProfile = QStringLiteral("add-transcode-target(type=subtitleProfile&context=streaming&"
                                                "protocol=hls&container=webvtt&subtitleCodec=webvtt)");

// A decision answer shaped like the server's.
QByteArray decision(const QByteArray& codes, const char* chosen = "mp4") {
    // `codes` is spliced in as raw JSON members right after a comma, so it needs at least one
    // member and no comma at either end. A null `chosen` leaves Metadata out altogether, while an
    // empty string keeps it with an empty container name; the two are separate cases below.
    QByteArray metadata;
    if (chosen)
        metadata =
            QByteArray(R"(,"Metadata":[{"ratingKey":"101","type":"movie","Media":[{"id":1,"container":")") +
            chosen + R"(","protocol":"hls","Part":[{"decision":"transcode"}]}]}])";
    // directPlayDecisionCode is 3000 in every body built here, including the accepted ones, so a
    // client that took this code for the outcome would fail the tests that expect a transcode.
    return QByteArray(R"({"MediaContainer":{"size":1,"directPlayDecisionCode":3000,)") + codes + metadata +
           "}}";
}

QString query(const FakeHttpServer::Request& r, const QString& name) {
    return r.queryValue(name);
}

} // namespace

class PlexTranscodeTest : public PlexTest {
protected:
    // Answers the decision requests in turn.
    void decisions(QList<Reply> replies) {
        // The handler runs long after this function has returned, so it shares ownership of the
        // queue. Going through a pointer also lets a non-mutable lambda pop from it.
        auto queue = std::make_shared<std::deque<Reply>>(replies.begin(), replies.end());
        server->route("GET", kDecision, [queue](const FakeHttpServer::Request&) {
            // A request beyond the scripted ones gets a 500, because front() on an empty deque is
            // undefined. An unexpected retry then shows up as a wrong report or request count.
            if (queue->empty()) return Reply::json("{}", 500);
            Reply r = queue->front();
            queue->pop_front();
            return r;
        });
    }
};

TEST_F(PlexTranscodeTest, TheDecisionRequestCarriesItsItemsInOrderAndTwoHeaders) {
    decisions({Reply::json(decision(R"("generalDecisionCode":1001,"transcodeDecisionCode":1001)"))});
    // The fractional start time checks truncation: 1234.9 must go out as offset 1234, not 1235.
    const PlexClient::TranscodeStart start = run(client().transcodeStart(QStringLiteral("101"), 1234.9));
    const FakeHttpServer::Request r = onlyRequest();
    EXPECT_EQ(r.path, kDecision);

    const QString profile = QStringLiteral("add-settings(DirectPlayStreamSelection=true)+") + kMp4Profile +
                            QLatin1Char('+') + kSubtitleProfile;
    // Compared as a whole list, so a missing, extra, repeated or reordered item fails. The
    // generated session has to appear twice, as "session" and as the session identifier, while the
    // client identifier stays the fixed one.
    const QList<std::pair<QString, QString>> expected{
        {"hasMDE", "1"},
        {"path", "/library/metadata/101"},
        {"mediaIndex", "0"},
        {"partIndex", "0"},
        {"protocol", "hls"},
        {"fastSeek", "1"},
        {"directPlay", "0"},
        {"directStream", "1"},
        {"subtitleSize", "100"},
        {"audioBoost", "100"},
        {"location", "lan"},
        {"addDebugOverlay", "0"},
        {"autoAdjustQuality", "0"},
        {"directStreamAudio", "1"},
        {"mediaBufferSize", "102400"},
        {"subtitles", "none"},
        {"session", start.session},
        {"offset", "1234"},
        {"Accept-Language", "en"},
        {"X-Plex-Session-Identifier", start.session},
        {"X-Plex-Client-Profile-Extra", profile},
        {"X-Plex-Incomplete-Segments", "1"},
        {"X-Plex-Features", "external-media,indirect-media"},
        {"X-Plex-Model", "standalone"},
        {"X-Plex-Language", "en"},
        {"X-Plex-Client-Profile-Name", "Generic"},
        {"X-Plex-Platform", "Linux"},
        {"X-Plex-Product", "Vantile"},
        {"X-Plex-Version", VANTILE_VERSION},
        {"X-Plex-Client-Identifier", kClientID},
        {"X-Plex-Device", "PC"},
        {"X-Plex-Device-Name", PlexIdentity::deviceName()},
        {"X-Plex-Token", kToken},
    };
    EXPECT_EQ(r.query, expected);

    // The profile's own "%2C" goes out encoded once more, its "+", "=" and "&" as escapes.
    EXPECT_TRUE(r.target.contains("videoCodec%3Dh264%252Chevc%26audioCodec%3Daac%252Cac3%252Ceac3%252Cmp3"))
        << r.target.data();
    // The parentheses go out as they are, but the "+" that joins the profile parts must become
    // %2B, since form decoding reads a bare "+" as a space.
    EXPECT_TRUE(r.target.contains(
        "X-Plex-Client-Profile-Extra=add-settings(DirectPlayStreamSelection%3Dtrue)%2Badd-"));

    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_EQ(r.header("Accept-Language"), "en");
    // Identity and token travel in the query for this request, so no header may carry an X-Plex
    // name and no header value may contain the token.
    for (const auto& [name, value] : r.headers) {
        EXPECT_FALSE(name.startsWith("X-Plex")) << name.data();
        EXPECT_FALSE(value.contains(kToken.toUtf8())) << name.data();
    }

    // Accepted: the playlist address has the same items as the decision.
    EXPECT_EQ(start.report, "transcoding as mp4");
    // Fatal, because the lines below dereference the optional.
    ASSERT_TRUE(start.url);
    EXPECT_EQ(start.url->path(), kStart);
    EXPECT_EQ(start.url->toString(QUrl::RemoveQuery), base() + kStart);
    // Compares the encoded bytes after the "?", not decoded items, so a difference in order or in
    // escaping between the two addresses fails too.
    EXPECT_EQ(start.url->query(QUrl::FullyEncoded).toUtf8(), r.target.mid(r.target.indexOf('?') + 1));
}

// Maps server answers to reports. An integer transcodeDecisionCode decides; otherwise
// generalDecisionCode does. 1000 means direct play, 1001 or no usable code goes on to a transcode,
// and the codes from 2000 up used here are refusals, reported with the server's text if it is a
// string and with the number if not. For example, the string "1000" is ignored, so the general
// code 2001 declines, whereas 1000.5 is no integer and, with no general code beside it, the
// transcode goes ahead.
TEST_F(PlexTranscodeTest, DecisionOutcomes) {
    struct Case {
        const char* name;
        QList<Reply> replies;
        QString report;
        std::optional<QString> playlistProfile; // the profile in the playlist address, when one is made
        int requests;
    };
    // Answers with status 200, the only status whose body counts. The refused cases show the
    // status being judged first: a 400 with an acceptable body is still refused, and a 201 is
    // reported as refused rather than as unreadable.
    const auto ok = [](const QByteArray& body) { return Reply::json(body); };
    // The container in the answer is checked against the one asked for. Anything other than mp4
    // leads to one more request with the mpegts target, and that answer must say mpegts: "mkv"
    // then "mp4" fails, although mp4 was the first choice. An empty or absent container name
    // counts as agreement and causes no retry.
    const Case cases[] = {
        {"direct play",
         {ok(decision(R"("transcodeDecisionCode":1000)"))},
         "server says this file should direct play",
         {},
         1},
        {"direct play, general code only",
         {ok(decision(R"("generalDecisionCode":1000)", nullptr))},
         "server says this file should direct play",
         {},
         1},
        {"declined with text",
         {ok(decision(R"("transcodeDecisionCode":3000,"transcodeDecisionText":"No compatible codec")"))},
         "server declined to transcode: No compatible codec",
         {},
         1},
        {"declined, general code only",
         {ok(decision(R"("generalDecisionCode":4000)", nullptr))},
         "server declined to transcode: code 4000",
         {},
         1},
        {"declined, text not a string",
         {ok(decision(R"("transcodeDecisionCode":2000,"transcodeDecisionText":5)"))},
         "server declined to transcode: code 2000",
         {},
         1},
        {"transcode code wins",
         {ok(decision(R"("transcodeDecisionCode":1001,"generalDecisionCode":2000)"))},
         "transcoding as mp4",
         kMp4Profile,
         1},
        {"transcode code not an integer",
         {ok(decision(R"("transcodeDecisionCode":"1000","generalDecisionCode":2001)"))},
         "server declined to transcode: code 2001",
         {},
         1},
        {"fractional code",
         {ok(decision(R"("transcodeDecisionCode":1000.5)"))},
         "transcoding as mp4",
         kMp4Profile,
         1},
        {"no codes, no Metadata",
         {ok(R"({"MediaContainer":{"size":0}})")},
         "transcoding as mp4",
         kMp4Profile,
         1},
        {"empty container",
         {ok(decision(R"("transcodeDecisionCode":1001)", ""))},
         "transcoding as mp4",
         kMp4Profile,
         1},
        {"refused",
         {Reply::json(decision(R"("transcodeDecisionCode":1001)"), 400)},
         "transcode decision refused (HTTP 400)",
         {},
         1},
        {"refused, other success", {Reply::json("{}", 201)}, "transcode decision refused (HTTP 201)", {}, 1},
        {"refused token", {Reply::json("{}", 401)}, "transcode decision refused (HTTP 401)", {}, 1},
        {"not JSON", {ok("<html>busy</html>")}, "unreadable transcode decision", {}, 1},
        {"JSON array", {ok("[]")}, "unreadable transcode decision", {}, 1},
        {"envelope not an object",
         {ok(R"({"MediaContainer":"none"})")},
         "unreadable transcode decision",
         {},
         1},
        {"no envelope", {ok(R"({"size":1})")}, "unreadable transcode decision", {}, 1},
        {"container retry",
         {ok(decision(R"("transcodeDecisionCode":1001)", "mpegts")),
          ok(decision(R"("transcodeDecisionCode":1001)", "mpegts"))},
         "transcoding as mpegts",
         kMpegtsProfile,
         2},
        {"retry then declined",
         {ok(decision(R"("transcodeDecisionCode":1001)", "mkv")),
          ok(decision(R"("transcodeDecisionCode":3000,"transcodeDecisionText":"Transcoder busy")"))},
         "server declined to transcode: Transcoder busy",
         {},
         2},
        {"neither container",
         {ok(decision(R"("transcodeDecisionCode":1001)", "mkv")),
          ok(decision(R"("transcodeDecisionCode":1001)", "mp4"))},
         "the server wouldn't honour either stream container",
         {},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log keeps growing across cases; without this the count and the per-request checks
        // would include earlier negotiations.
        server->clearRequests();
        // Installs a new handler with a new queue, so answers a failed case left unused can't
        // reach the next one.
        decisions(c.replies);
        const PlexClient::TranscodeStart start = run(client().transcodeStart(QStringLiteral("7"), 0));
        EXPECT_EQ(start.report, c.report);
        // Fatal, because the end of the loop indexes the log by the expected count. A mismatch
        // therefore ends the whole table, not just this case.
        ASSERT_EQ(server->requestCount(), c.requests);
        EXPECT_EQ(start.url.has_value(), c.playlistProfile.has_value());
        // The check above doesn't stop the test, so both optionals are tested again before they
        // are dereferenced.
        if (start.url && c.playlistProfile) {
            // Full decoding undoes one level of escaping: %252C in the address becomes %2C, which
            // is how the profile constants are written.
            const QUrlQuery items(start.url->query());
            EXPECT_TRUE(
                items.queryItemValue(QStringLiteral("X-Plex-Client-Profile-Extra"), QUrl::FullyDecoded)
                    .contains(*c.playlistProfile));
        }
        // Every request of one negotiation names the same session and offset.
        for (const FakeHttpServer::Request& r : server->requests()) {
            EXPECT_EQ(query(r, "session"), start.session);
            EXPECT_EQ(query(r, "X-Plex-Session-Identifier"), start.session);
            // A start at zero is sent as an explicit item, not left out.
            EXPECT_EQ(query(r, "offset"), "0");
        }
        // Shows the order of the attempts: mp4 first, mpegts only on the retry.
        if (c.requests == 2) {
            EXPECT_TRUE(query(server->requests()[0], "X-Plex-Client-Profile-Extra").contains(kMp4Profile));
            EXPECT_TRUE(query(server->requests()[1], "X-Plex-Client-Profile-Extra").contains(kMpegtsProfile));
        }
    }
}

// Covers two ways of getting no HTTP status at all, a refused connection and one dropped after the
// request arrived. Both must give the same sentence, distinct from the "refused (HTTP n)" report
// for a server that did answer.
TEST_F(PlexTranscodeTest, NoAnswerMeansTheServerDidNotAnswer) {
    const PlexClient refused(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()), kToken);
    EXPECT_EQ(run(refused.transcodeStart(QStringLiteral("7"), 0)).report,
              "the server didn't answer the transcode decision");

    // Qt sends a request once more when a kept-alive connection closes: drop every attempt.
    server->route("GET", kDecision, [](const FakeHttpServer::Request&) {
        Reply drop;
        drop.dropConnection = true;
        return drop;
    });
    const PlexClient::TranscodeStart start = run(client().transcodeStart(QStringLiteral("7"), 0));
    EXPECT_EQ(start.report, "the server didn't answer the transcode decision");
    EXPECT_FALSE(start.url);
}

TEST_F(PlexTranscodeTest, StopNamesTheSessionTheStartUsed) {
    // One answer for each of the two starts below; both name mp4, so neither negotiation needs a
    // second request.
    decisions({Reply::json(decision(R"("transcodeDecisionCode":1001)")),
               Reply::json(decision(R"("transcodeDecisionCode":1001)"))});
    const PlexClient::TranscodeStart first = run(client().transcodeStart(QStringLiteral("7"), 60));
    const PlexClient::TranscodeStart second = run(client().transcodeStart(QStringLiteral("7"), 60));
    // Each start makes its own uppercase session, even for the same item at the same offset. It
    // must also differ from the client identifier, which the parameter sets tested further down do
    // use as their session.
    EXPECT_EQ(first.session.size(), 36);
    EXPECT_EQ(first.session, first.session.toUpper());
    EXPECT_NE(first.session, kClientID);
    EXPECT_NE(first.session, second.session);

    // Removes the two decision requests, so that the stop is the only request left in the log.
    server->clearRequests();
    server->route("GET", kStop, Reply::json("", 200));
    run(client().stopTranscode(first.session));
    const FakeHttpServer::Request stop = onlyRequest();
    EXPECT_EQ(stop.path, kStop);
    // The whole list again: a stop carries the session and the token and none of the identity
    // items that a decision request has.
    const QList<std::pair<QString, QString>> expected{{"session", first.session}, {"X-Plex-Token", kToken}};
    EXPECT_EQ(stop.query, expected);
}

// stopTranscode hands back nothing to inspect, so returning normally from a 500 and from a refused
// connection is the behaviour under test.
TEST_F(PlexTranscodeTest, StopIgnoresFailures) {
    server->route("GET", kStop, Reply::json("oops", 500));
    run(client().stopTranscode(QStringLiteral("S")));
    // A failed stop is not tried again.
    EXPECT_EQ(server->requestCount(), 1);
    // The temporary client lives until the end of the full expression, so it outlasts the call
    // that runs on it.
    run(PlexClient(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()), kToken)
            .stopTranscode(QStringLiteral("S")));
}

// ---- parameter sets and the variant finder

TEST_F(PlexTranscodeTest, ParameterSetsGrowInOrder) {
    using V = PlexClient::TranscodeVariant;
    // This function is static and takes the token as an argument, so no client is needed. The
    // largest set is built first because the smaller ones are checked against it.
    const PlexQuery modern =
        PlexClient::transcodeParameters(QStringLiteral("55"), 1234.9, QStringLiteral("t"), V::modern);
    // Order matters here, since each smaller set has to be a leading part of this list. The
    // session is the client identifier rather than a generated one, and several identity values
    // differ from those of the decision request: the model is "hosted" instead of "standalone",
    // and the device name is fixed instead of coming from PlexIdentity.
    const PlexQuery expected{
        {"path", "/library/metadata/55"},
        {"mediaIndex", "0"},
        {"partIndex", "0"},
        {"protocol", "hls"},
        {"offset", "1234"},
        {"session", kClientID},
        {"X-Plex-Client-Identifier", kClientID},
        {"X-Plex-Token", "t"},
        {"directPlay", "0"},
        {"directStream", "1"},
        {"fastSeek", "1"},
        {"copyts", "1"},
        {"audioBoost", "100"},
        {"subtitleSize", "100"},
        {"maxVideoBitrate", "20000"},
        {"videoQuality", "100"},
        {"directStreamAudio", "1"},
        {"location", "lan"},
        {"X-Plex-Session-Identifier", kClientID},
        {"X-Plex-Product", "Vantile"},
        {"X-Plex-Version", "2.0"},
        {"X-Plex-Platform", "Linux"},
        {"X-Plex-Device", "PC"},
        {"X-Plex-Model", "hosted"},
        {"X-Plex-Device-Name", "Vantile"},
        {"hasMDE", "1"},
        {"X-Plex-Incomplete-Segments", "1"},
        {"mediaBufferSize", "102400"},
        {"autoAdjustQuality", "0"},
    };
    EXPECT_EQ(modern, expected);
    // Lengths of the leading parts of `expected`: 8 ends with the token, 14 with subtitleSize, 25
    // with the device name, and 29 is the full list. An item inserted in the middle changes every
    // set from there on, so these numbers must move with it.
    const std::pair<V, qsizetype> sizes[] = {
        {V::minimal, 8}, {V::negotiated, 14}, {V::webClient, 25}, {V::modern, 29}};
    for (const auto& [variant, size] : sizes) {
        const PlexQuery items =
            PlexClient::transcodeParameters(QStringLiteral("55"), 1234.9, QStringLiteral("t"), variant);
        EXPECT_EQ(items, expected.first(size)) << size;
    }
    // Index 4 is the offset; a start at zero still sends it, as "0".
    EXPECT_EQ(PlexClient::transcodeParameters("1", 0, "t", V::minimal)[4].value, "0");

    // These names begin the lines of the variant finder's report, so changing one also changes the
    // reports expected below.
    const std::pair<V, const char*> names[] = {{V::minimal, "Minimal"},
                                               {V::negotiated, "Negotiated"},
                                               {V::webClient, "Web-client"},
                                               {V::modern, "Modern (MDE)"}};
    for (const auto& [variant, name] : names)
        EXPECT_EQ(PlexClient::displayName(variant), name);
}

TEST_F(PlexTranscodeTest, TheVariantFinderStopsAtTheFirstPlaylist) {
    server->route("GET", kStart, [](const FakeHttpServer::Request& r) {
        // The handler recognises a variant by its number of query items. Only the web-client set
        // has 25, so the two smaller sets are answered with 400, the third gets a playlist, and
        // the modern set must never be tried.
        if (r.query.size() == 25)
            return Reply::json("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-STREAM-INF:BANDWIDTH=1\nsession/x.m3u8\n");
        // The surrounding blanks and the inner line break check how an error body is quoted:
        // trimmed, with the newline turned into a space, which keeps each variant on one report
        // line.
        return Reply::json("  Bad Request\nmissing: profile\n", 400);
    });
    const PlexClient::VariantProbe probe = run(client().findWorkingVariant(QStringLiteral("101")));
    EXPECT_EQ(probe.variant, PlexClient::TranscodeVariant::webClient);
    EXPECT_EQ(probe.report, QStringLiteral("Minimal: HTTP 400 Bad Request missing: profile\n"
                                           "Negotiated: HTTP 400 Bad Request missing: profile\n"
                                           "Web-client: OK \u2014 valid HLS playlist"));
    // The variant that worked is remembered under its code name, "webClient", not under the
    // display name "Web-client" used in the report.
    EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("plexTranscodeVariant")), "webClient");

    const QList<FakeHttpServer::Request> probes = server->requests();
    // Fatal, because the loop indexes three probes. Three rather than four is also the proof that
    // the search stopped at the first playlist.
    ASSERT_EQ(probes.size(), 3);
    const qsizetype sizes[] = {8, 14, 25};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(probes[i].query.size(), sizes[i]);
        EXPECT_EQ(query(probes[i], "path"), "/library/metadata/101");
        EXPECT_EQ(query(probes[i], "offset"), "0");
        EXPECT_EQ(query(probes[i], "X-Plex-Token"), kToken);
        // The token was just found in the query; it must not be repeated as a header.
        EXPECT_FALSE(probes[i].hasHeader("X-Plex-Token"));
        EXPECT_FALSE(probes[i].hasHeader("X-Plex-Product"));
    }
}

TEST_F(PlexTranscodeTest, TheVariantFinderReportsEveryFailure) {
    struct Case {
        const char* name;
        Reply reply;
        QString line; // after the display name
    };
    // Shows that the text is trimmed before it is cut to 90 characters: the tab goes first and 90
    // of the 120 letters remain. Cutting first would leave the tab and 89 letters, so only 89
    // after trimming.
    const QByteArray longText = "\t" + QByteArray(120, 'x') + "\n";
    // A status of 200 isn't enough; the playlist marker must be near the start of the body. With
    // 210 spaces before it the marker is missed, and the quoted text is empty because it comes
    // from that same beginning. The "no playlist" case shows that only the line feed becomes a
    // space, while the carriage return stays. An empty quote still leaves the space after the
    // status.
    const Case cases[] = {
        {"long body", Reply::json(longText, 500), ": HTTP 500 " + QString(90, QLatin1Char('x'))},
        {"playlist marker past 200 bytes", Reply::json(QByteArray(210, ' ') + "#EXTM3U"), ": HTTP 200 "},
        {"no playlist", Reply::json("<html>\r\n</html>"), ": HTTP 200 <html>\r </html>"},
        {"empty body", Reply::json("", 404), ": HTTP 404 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->route("GET", kStart, c.reply);
        const PlexClient::VariantProbe probe = run(client().findWorkingVariant(QStringLiteral("9")));
        EXPECT_FALSE(probe.variant);
        // Every variant gets the same reply here, so the report must hold all four lines in the
        // order they are tried.
        EXPECT_EQ(probe.report, QStringList({"Minimal" + c.line, "Negotiated" + c.line, "Web-client" + c.line,
                                             "Modern (MDE)" + c.line})
                                    .join(QLatin1Char('\n')));
    }
    // Only a success writes the key. The check holds only if the key was absent when this test
    // began.
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("plexTranscodeVariant")));

    // Without an HTTP answer the line carries an error sentence in place of status and body, and
    // the finder still goes on through all four variants.
    const PlexClient refused(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()), kToken);
    const PlexClient::VariantProbe probe = run(refused.findWorkingVariant(QStringLiteral("9")));
    EXPECT_FALSE(probe.variant);
    EXPECT_EQ(probe.report,
              "Minimal: Could not connect to the server.\nNegotiated: Could not connect to the server.\n"
              "Web-client: Could not connect to the server.\nModern (MDE): Could not connect to the server.");
}

// ---- stream base address

TEST(PlexStreamBaseTest, PrivateDirectConnectHostsPlayOverTheirAddress) {
    struct Case {
        QString base;
        QString stream; // empty: the base unchanged
    };
    // The first host label must be four dash-separated numbers from 0 to 255 inside 10.x, 172.16
    // to 172.31 or 192.168, followed by the direct-connect domain in lower case at the very end of
    // the host. The result is plain http on that address with the port kept, or 32400 when none is
    // given; path and credentials are dropped. So 172-31-255-254 is rewritten, while 172-32-0-1,
    // 100-64-0-1 and the loopback address are not.
    const Case cases[] = {
        {"https://192-168-1-20.0123abcd.plex.direct:32400", "http://192.168.1.20:32400"},
        {"https://10-0-0-5.0123abcd.plex.direct:8443", "http://10.0.0.5:8443"},
        {"https://172-16-0-1.0123abcd.plex.direct:32400", "http://172.16.0.1:32400"},
        {"https://172-31-255-254.0123abcd.plex.direct:32400", "http://172.31.255.254:32400"},
        {"https://192-168-1-20.0123abcd.plex.direct", "http://192.168.1.20:32400"},
        {"https://192-168-1-20.0123abcd.plex.direct:32400/plex/", "http://192.168.1.20:32400"},
        {"https://user:pw@10-1-2-3.0123abcd.plex.direct:32400", "http://10.1.2.3:32400"},
        {"https://172-15-0-1.0123abcd.plex.direct:32400", ""},
        {"https://172-32-0-1.0123abcd.plex.direct:32400", ""},
        {"https://100-64-0-1.0123abcd.plex.direct:32400", ""},
        {"https://8-8-8-8.0123abcd.plex.direct:32400", ""},
        {"https://127-0-0-1.0123abcd.plex.direct:32400", ""},
        {"https://192-168-1.0123abcd.plex.direct:32400", ""},
        {"https://192-168-1-20-5.0123abcd.plex.direct:32400", ""},
        {"https://192-168-1-999.0123abcd.plex.direct:32400", ""},
        {"https://10--1-2.0123abcd.plex.direct:32400", ""},
        {"https://192-168-1-20.0123ABCD.PLEX.DIRECT:32400", ""},
        {"https://192-168-1-20.0123abcd.Plex.Direct:32400", ""},
        {"https://192-168-1-20.0123abcd.plex.direct.example.com:32400", ""},
        {"https://plex.direct:32400", ""},
        {"http://192.168.1.20:32400", ""},
        {"https://media.example.com:32400", ""},
        {"https://[fd00::1]:32400", ""},
        {"not an address", ""},
    };
    for (const Case& c : cases) {
        const PlexClient client(c.base, QStringLiteral("t"));
        // Bases that don't qualify must come back character for character, even text that is no
        // address at all.
        EXPECT_EQ(client.streamBaseURL(), c.stream.isEmpty() ? c.base : c.stream) << c.base.toStdString();
    }
}

TEST(PlexStreamBaseTest, TheDomainIsAConstantTestsCanMove) {
    // The domain is shared by the whole process and is written with its leading dot. While it is
    // moved, hosts under the usual domain are no longer rewritten, as the second check shows.
    PlexHosts::setDirectConnectDomainForTesting(QStringLiteral(".direct.test"));
    EXPECT_EQ(PlexClient(QStringLiteral("https://10-1-2-3.abc.direct.test:1"), "t").streamBaseURL(),
              "http://10.1.2.3:1");
    EXPECT_EQ(PlexClient(QStringLiteral("https://10-1-2-3.abc.plex.direct:1"), "t").streamBaseURL(),
              "https://10-1-2-3.abc.plex.direct:1");
    // Without this reset, tests that run later in the same process would still see the moved
    // domain.
    PlexHosts::resetForTesting();
    EXPECT_EQ(PlexHosts::directConnectDomain(), ".plex.direct");
}
