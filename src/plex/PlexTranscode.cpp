/*
 * Asks a Plex server for an HLS transcode, stops one, and probes which form of start request the
 * server accepts. transcodeStart walks the stream profiles: it sends a decision query, reads the
 * JSON answer into a Decision and, once the container is agreed, builds the start address from the
 * same query. findWorkingVariant requests the playlist directly with growing parameter sets and
 * stores the first that works. Both put failures into report text, while CancelledError passes
 * through to the caller. The member methods copy the client into static coroutines, so a running
 * task does not depend on the object's lifetime.
 */
#include "plex/PlexClient.h"

#include "models/TextRules.h"
#include "platform/core/UserDefaults.h"
#include "plex/PlexIdentity.h"
#include "plex/PlexSession.h"

#include <QTextBoundaryFinder>
#include <QUuid>

#include <simdjson.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

using namespace std::chrono_literals;

namespace {

const QString kUniversal = QStringLiteral("video/:/transcode/universal/");

// One container to offer: `container` is compared with the server's answer, `text` goes into the
// client profile of the query, so the two must name the same container.
struct StreamProfile {
    const char* container;
    const char* text;
};

// Offered in this order; the "%2C" are part of the text and get encoded once more.
constexpr std::array kProfiles{
    StreamProfile{"mp4",
                  "add-transcode-target(type=videoProfile&context=streaming&protocol=hls&container=mp4&"
                  "videoCodec=h264%2Chevc&audioCodec=aac%2Cac3%2Ceac3%2Cmp3)"},
    StreamProfile{"mpegts",
                  "add-transcode-target(type=videoProfile&context=streaming&protocol=hls&container=mpegts&"
                  "videoCodec=h264&audioCodec=aac%2Cac3%2Ceac3%2Cmp3)"},
};

// Whole seconds as plain digits, the fraction cut off: 12.9 gives "12". Negative, infinite and NaN
// offsets give "0".
QString offsetText(double offset) {
    double whole = std::trunc(offset);
    if (!std::isfinite(whole) || whole < 0) whole = 0;
    // Keeps the cast to long long below in range; a double beyond that range would make it
    // undefined behaviour.
    if (whole > 9.0e15) whole = 9.0e15;
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(whole));
    return QString::fromLatin1(text);
}

// Builds the query shared by the decision and the start request of one attempt. Between attempts
// only the profile text changes; session and offset stay the same.
PlexQuery decisionQuery(const QString& ratingKey, const QString& offset, const QString& session,
                        const StreamProfile& profile, const QString& token) {
    const QString clientProfile =
        QStringLiteral("add-settings(DirectPlayStreamSelection=true)+") + QString::fromLatin1(profile.text) +
        QStringLiteral(
            "+add-transcode-target(type=subtitleProfile&context=streaming&protocol=hls&container=webvtt&"
            "subtitleCodec=webvtt)");
    PlexQuery query{
        {QStringLiteral("hasMDE"), QStringLiteral("1")},
        {QStringLiteral("path"), QStringLiteral("/library/metadata/") + ratingKey},
        {QStringLiteral("mediaIndex"), QStringLiteral("0")},
        {QStringLiteral("partIndex"), QStringLiteral("0")},
        {QStringLiteral("protocol"), QStringLiteral("hls")},
        {QStringLiteral("fastSeek"), QStringLiteral("1")},
        {QStringLiteral("directPlay"), QStringLiteral("0")},
        {QStringLiteral("directStream"), QStringLiteral("1")},
        {QStringLiteral("subtitleSize"), QStringLiteral("100")},
        {QStringLiteral("audioBoost"), QStringLiteral("100")},
        {QStringLiteral("location"), QStringLiteral("lan")},
        {QStringLiteral("addDebugOverlay"), QStringLiteral("0")},
        {QStringLiteral("autoAdjustQuality"), QStringLiteral("0")},
        {QStringLiteral("directStreamAudio"), QStringLiteral("1")},
        {QStringLiteral("mediaBufferSize"), QStringLiteral("102400")},
        {QStringLiteral("subtitles"), QStringLiteral("none")},
        {QStringLiteral("session"), session},
        {QStringLiteral("offset"), offset},
        {QStringLiteral("Accept-Language"), QStringLiteral("en")},
        {QStringLiteral("X-Plex-Session-Identifier"), session},
        {QStringLiteral("X-Plex-Client-Profile-Extra"), clientProfile},
        {QStringLiteral("X-Plex-Incomplete-Segments"), QStringLiteral("1")},
        {QStringLiteral("X-Plex-Features"), QStringLiteral("external-media,indirect-media")},
        {QStringLiteral("X-Plex-Model"), QStringLiteral("standalone")},
        {QStringLiteral("X-Plex-Language"), QStringLiteral("en")},
        {QStringLiteral("X-Plex-Client-Profile-Name"), QStringLiteral("Generic")},
        {QStringLiteral("X-Plex-Platform"), PlexIdentity::platform()},
    };
    query += PlexClient::identityParameters(token);
    return query;
}

// An integer as a loosely typed JSON reader gives it: integral numbers of any notation.
std::optional<qint64> looseInteger(simdjson::dom::element element) {
    // Anything that is not a whole number within qint64 gives nullopt instead of a rounded or
    // wrapped value, so a malformed code is treated like an absent one.
    switch (element.type()) {
    case simdjson::dom::element_type::INT64:
        return int64_t(element);
    case simdjson::dom::element_type::UINT64: {
        const uint64_t u = uint64_t(element);
        if (u <= uint64_t(std::numeric_limits<qint64>::max())) return qint64(u);
        return std::nullopt;
    }
    case simdjson::dom::element_type::DOUBLE: {
        const double d = double(element);
        // 1000.0 is accepted as 1000, 1000.5 is not. The upper bound is exclusive because 2^63 is
        // exact as a double but one too large for qint64, while -2^63 still fits.
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 &&
            d < 9223372036854775808.0)
            return qint64(d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// What a decision answer says, read loosely: only the members used are looked at.
struct Decision {
    // Set once a MediaContainer object was found, even if none of the fields below were; false
    // means the body was not a usable answer at all.
    bool readable = false;
    std::optional<qint64> code;
    std::optional<QString> text;
    std::optional<QString> container; // non-empty when present
};

// Never throws on bad JSON: each simdjson get() returns an error code, zero for success, so a true
// condition means the step failed. The texts are copied into QStrings because the string views
// point into the parser's memory, which ends with this function.
Decision readDecision(const QByteArray& body) {
    Decision d;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // The `true` lets simdjson copy the body into a buffer with the padding it reads past the end,
    // which a QByteArray does not promise.
    if (parser.parse(body.constData(), size_t(body.size()), true).get(root)) return d;
    simdjson::dom::object object;
    if (root.get_object().get(object)) return d;
    simdjson::dom::object container;
    if (object["MediaContainer"].get_object().get(container)) return d;
    d.readable = true;

    simdjson::dom::element element;
    if (!container["transcodeDecisionCode"].get(element)) d.code = looseInteger(element);
    // The general code is consulted only when the transcode code is missing or not a whole number.
    if (!d.code && !container["generalDecisionCode"].get(element)) d.code = looseInteger(element);
    std::string_view text;
    if (!container["transcodeDecisionText"].get_string().get(text))
        d.text = QString::fromUtf8(text.data(), qsizetype(text.size()));

    simdjson::dom::array metadata;
    simdjson::dom::object first;
    simdjson::dom::array media;
    simdjson::dom::object firstMedia;
    std::string_view chosen;
    // Follows Metadata[0].Media[0].container and stops at the first step that fails. A missing,
    // mistyped or empty value leaves `container` unset, which transcodeStartOf takes as no
    // objection to the offered one.
    if (!container["Metadata"].get_array().get(metadata) && !metadata.at(0).get_object().get(first) &&
        !first["Media"].get_array().get(media) && !media.at(0).get_object().get(firstMedia) &&
        !firstMedia["container"].get_string().get(chosen) && !chosen.empty())
        d.container = QString::fromUtf8(chosen.data(), qsizetype(chosen.size()));
    return d;
}

// The first `count` user-perceived characters.
QString firstCharacters(const QString& text, int count) {
    // Counting grapheme boundaries keeps an accented letter or a joined emoji in one piece, where
    // cutting by QChar could split it.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count) {
        // The text ended before `count` was reached: "abc" with a count of 5 passes three
        // boundaries, then gets -1 and is returned whole.
        if (finder.toNextBoundary() < 0) return text;
        ++seen;
    }
    return text.left(finder.position());
}

} // namespace

QString PlexClient::displayName(TranscodeVariant variant) {
    switch (variant) {
    case TranscodeVariant::minimal:
        return QStringLiteral("Minimal");
    case TranscodeVariant::negotiated:
        return QStringLiteral("Negotiated");
    case TranscodeVariant::webClient:
        return QStringLiteral("Web-client");
    case TranscodeVariant::modern:
        return QStringLiteral("Modern (MDE)");
    }
    // Reached only by a value outside the enumerators, for which the name is empty.
    return {};
}

// The variants are cumulative: each one is the previous list plus a further block, and the early
// returns pick where to stop. That gives 8 parameters for minimal, 14 for negotiated, 25 for
// webClient and 29 for modern, so a parameter added to one block reaches every later variant too.
PlexQuery PlexClient::transcodeParameters(const QString& ratingKey, double offset, const QString& token,
                                          TranscodeVariant variant) {
    // The client identifier doubles as the session here, whereas transcodeStartOf makes a new
    // session for each start.
    const QString client = clientIdentifier();
    PlexQuery query{
        {QStringLiteral("path"), QStringLiteral("/library/metadata/") + ratingKey},
        {QStringLiteral("mediaIndex"), QStringLiteral("0")},
        {QStringLiteral("partIndex"), QStringLiteral("0")},
        {QStringLiteral("protocol"), QStringLiteral("hls")},
        {QStringLiteral("offset"), offsetText(offset)},
        {QStringLiteral("session"), client},
        {QStringLiteral("X-Plex-Client-Identifier"), client},
        {QStringLiteral("X-Plex-Token"), token},
    };
    if (variant == TranscodeVariant::minimal) return query;
    query += PlexQuery{
        {QStringLiteral("directPlay"), QStringLiteral("0")},
        {QStringLiteral("directStream"), QStringLiteral("1")},
        {QStringLiteral("fastSeek"), QStringLiteral("1")},
        {QStringLiteral("copyts"), QStringLiteral("1")},
        {QStringLiteral("audioBoost"), QStringLiteral("100")},
        {QStringLiteral("subtitleSize"), QStringLiteral("100")},
    };
    if (variant == TranscodeVariant::negotiated) return query;
    query += PlexQuery{
        {QStringLiteral("maxVideoBitrate"), QStringLiteral("20000")},
        {QStringLiteral("videoQuality"), QStringLiteral("100")},
        {QStringLiteral("directStreamAudio"), QStringLiteral("1")},
        {QStringLiteral("location"), QStringLiteral("lan")},
        {QStringLiteral("X-Plex-Session-Identifier"), client},
        {QStringLiteral("X-Plex-Product"), PlexIdentity::product()},
        {QStringLiteral("X-Plex-Version"), QStringLiteral("2.0")},
        {QStringLiteral("X-Plex-Platform"), PlexIdentity::platform()},
        {QStringLiteral("X-Plex-Device"), PlexIdentity::device()},
        {QStringLiteral("X-Plex-Model"), QStringLiteral("hosted")},
        {QStringLiteral("X-Plex-Device-Name"), QStringLiteral("Vantile")},
    };
    if (variant == TranscodeVariant::webClient) return query;
    query += PlexQuery{
        {QStringLiteral("hasMDE"), QStringLiteral("1")},
        {QStringLiteral("X-Plex-Incomplete-Segments"), QStringLiteral("1")},
        {QStringLiteral("mediaBufferSize"), QStringLiteral("102400")},
        {QStringLiteral("autoAdjustQuality"), QStringLiteral("0")},
    };
    return query;
}

QCoro::Task<PlexClient::TranscodeStart> PlexClient::transcodeStart(QString ratingKey, double offset,
                                                                   CancelToken cancel) const {
    // Passes a copy of the client: a coroutine keeps its by-value parameters in its own frame, but
    // a member coroutine would keep only the `this` pointer.
    return transcodeStartOf(*this, ratingKey, offset, cancel);
}

// Offers the profiles in turn until the server agrees to one. `url` is set only on success;
// otherwise `report` says why there is none.
QCoro::Task<PlexClient::TranscodeStart> PlexClient::transcodeStartOf(PlexClient self, QString ratingKey,
                                                                     double offset, CancelToken cancel) {
    TranscodeStart result;
    // Made once, before the loop, so that all attempts and the start address carry the same
    // session. The caller gets it back even on failure and can hand it to stopTranscode.
    result.session = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString offsetValue = offsetText(offset);

    // Only an answer naming a different container leads to the next profile; a transport failure,
    // an HTTP error, an unreadable body or a refusal returns at once.
    for (size_t attempt = 0; attempt < kProfiles.size(); ++attempt) {
        const StreamProfile& profile = kProfiles[attempt];
        const PlexQuery query = decisionQuery(ratingKey, offsetValue, result.session, profile, self.m_token);

        PlexSession::Request request;
        request.url = PlexAddress::toUrl(
            PlexAddress::appending(self.m_base, kUniversal + QStringLiteral("decision"), query));
        request.headers = {{"Accept", "application/json"}, {"Accept-Language", "en"}};
        // Raises the idle limit from the session's 12 seconds to 60, which equals the limit on the
        // whole exchange, so a server that is slow to decide is not cut off early.
        request.timeout = 60s;

        Web::Reply reply;
        try {
            reply = co_await PlexSession::send(request, cancel);
        } catch (const CancelledError&) {
            // Must be caught ahead of the catch-all, which would otherwise turn a cancellation
            // into an ordinary failure report.
            throw;
        } catch (...) {
            result.report = QStringLiteral("the server didn't answer the transcode decision");
            co_return result;
        }
        // Status 0 stands for a reply that is not HTTP, so it is reported like no answer rather
        // than as "HTTP 0".
        if (reply.status == 0) {
            result.report = QStringLiteral("the server didn't answer the transcode decision");
            co_return result;
        }
        if (reply.status != 200) {
            result.report = QStringLiteral("transcode decision refused (HTTP ") +
                            QString::number(reply.status) + QLatin1Char(')');
            co_return result;
        }
        const Decision decision = readDecision(reply.body);
        if (!decision.readable) {
            result.report = QStringLiteral("unreadable transcode decision");
            co_return result;
        }
        // Codes from 2000 up end the start, with the server's own text or, without one, "code
        // 2000" and the like. A missing code is no refusal: the container check below still
        // decides.
        if (decision.code && *decision.code >= 2000) {
            result.report = QStringLiteral("server declined to transcode: ") +
                            decision.text.value_or(QStringLiteral("code ") + QString::number(*decision.code));
            co_return result;
        }
        if (decision.code && *decision.code == 1000) {
            result.report = QStringLiteral("server says this file should direct play");
            co_return result;
        }
        const QString container = QString::fromLatin1(profile.container);
        // The answer must name the container just offered, or none. If mp4 is offered and "mpegts"
        // comes back, the loop goes on to offer mpegts, and the same answer is then accepted.
        if (!decision.container || *decision.container == container) {
            // Reuses the decision's query unchanged, so the stream is started with the parameters
            // and session the server has just agreed to.
            result.url = PlexAddress::toUrl(
                PlexAddress::appending(self.m_base, kUniversal + QStringLiteral("start.m3u8"), query));
            result.report = QStringLiteral("transcoding as ") + container;
            co_return result;
        }
    }
    // Reached only when every profile was answered with some other container.
    result.report = QStringLiteral("the server wouldn't honour either stream container");
    co_return result;
}

QCoro::Task<> PlexClient::stopTranscode(QString session, CancelToken cancel) const {
    return stopTranscodeOf(*this, session, cancel);
}

// Best effort: the HTTP status is not looked at and transport failures are swallowed, so the
// caller learns only of a cancellation.
QCoro::Task<> PlexClient::stopTranscodeOf(PlexClient self, QString session, CancelToken cancel) {
    PlexSession::Request request;
    request.url = PlexAddress::toUrl(PlexAddress::appending(
        self.m_base, kUniversal + QStringLiteral("stop"),
        {{QStringLiteral("session"), session}, {QStringLiteral("X-Plex-Token"), self.m_token}}));
    try {
        co_await PlexSession::send(request, cancel);
    } catch (const CancelledError&) {
        throw;
    } catch (...) {
    }
}

QCoro::Task<PlexClient::VariantProbe> PlexClient::findWorkingVariant(QString ratingKey,
                                                                     CancelToken cancel) const {
    return findWorkingVariantOf(*this, ratingKey, cancel);
}

// Tries the variants from the fewest parameters to the most and stops at the first that yields a
// playlist. The report gets one entry per variant tried, the successful one included.
QCoro::Task<PlexClient::VariantProbe> PlexClient::findWorkingVariantOf(PlexClient self, QString ratingKey,
                                                                       CancelToken cancel) {
    QStringList lines;
    for (const TranscodeVariant variant : {TranscodeVariant::minimal, TranscodeVariant::negotiated,
                                           TranscodeVariant::webClient, TranscodeVariant::modern}) {
        const QString name = displayName(variant);
        PlexSession::Request request;
        request.url = PlexAddress::toUrl(
            PlexAddress::appending(self.m_base, kUniversal + QStringLiteral("start.m3u8"),
                                   transcodeParameters(ratingKey, 0, self.m_token, variant)));
        Web::Reply reply;
        try {
            reply = co_await PlexSession::send(request, cancel);
        } catch (const CancelledError&) {
            throw;
        } catch (const std::exception& e) {
            // A failed exchange counts against this variant only; the probe moves on to the next.
            lines.append(name + QStringLiteral(": ") + QString::fromUtf8(e.what()));
            continue;
        }
        // The first 200 bytes are enough both for the playlist marker and for the excerpt in the
        // report.
        const QString text = QString::fromUtf8(reply.body.left(200));
        // Status 200 alone does not count, since an error page can arrive with it; the HLS marker
        // must be in the body as well.
        if (reply.status == 200 && text.contains(QLatin1String("#EXTM3U"))) {
            lines.append(name + QStringLiteral(": OK \u2014 valid HLS playlist"));
            // Stores the choice beyond this run of the probe. When no variant works, the stored
            // value is left as it was.
            UserDefaults::standard().set(DefaultsKeys::plexTranscodeVariant, rawText(variant));
            co_return VariantProbe{variant, lines.join(QLatin1Char('\n'))};
        }
        QString start = text;
        // The report separates its entries with newlines, so those in the body become spaces.
        start.replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines.append(name + QStringLiteral(": HTTP ") + QString::number(reply.status) + QLatin1Char(' ') +
                     firstCharacters(trimmedBlanks(start), 90));
    }
    co_return VariantProbe{std::nullopt, lines.join(QLatin1Char('\n'))};
}
