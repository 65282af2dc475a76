// Mutated Cinemeta, TVmaze and TMDB replies served from a loopback server to the providers that
// ask for them. Nothing may crash or fail with anything but the errors a provider reports, and
// the details of a title must make an entry that the library file saves and reads back.

#include "FuzzSupport.h"

#include "AwaitTask.h"
#include "FakeHttpServer.h"
#include "TestServices.h"
#include "TestSupport.h"

#include "metadata/CinemetaProvider.h"
#include "metadata/TMDBProvider.h"
#include "metadata/TVMazeProvider.h"
#include "models/Json.h"
#include "net/Web.h"

#include <QAbstractNetworkCache>
#include <QCoreApplication>
#include <QNetworkAccessManager>

#include <functional>

namespace {

constexpr uint64_t kSeed = 0x5eed'0004;
constexpr int kMutationsPerSeed = 300; // each one is a loopback exchange or two

using Call = std::function<void(const CatalogueAddresses&, fuzz::Tally&, const QByteArray&)>;

// Runs a provider call; the errors a provider reports are expected, anything else is a failure.
template <class F> void expectingReportedErrors(F call, const QByteArray& input, fuzz::Tally& tally) {
    try {
        call();
    } catch (const MetadataError&) {
    } catch (const DecodingError&) {
    } catch (const TransportError&) {
    } catch (const std::exception& e) {
        tally.fail((QByteArray("threw ") + e.what()).constData(), input);
    }
}

// The details as a library entry: it must save, and what loads must save and load the same.
void checkDetails(const MetadataDetails& d, MediaKind kind, const QByteArray& input, fuzz::Tally& tally) {
    tally.decoded();
    MediaEntry e;
    e.id = QStringLiteral("show:fuzz");
    e.kind = kind;
    e.parsedTitle = QStringLiteral("Fuzz");
    e.metaID = d.id;
    e.title = d.title;
    e.year = d.year;
    e.overview = d.overview;
    e.genres = d.genres;
    e.rating = d.rating;
    e.voteCount = d.voteCount;
    e.poster = d.poster;
    e.backdrop = d.backdrop;
    e.logo = d.logo;
    e.cast = d.cast;
    e.runtime = d.runtime;
    if (d.trailerURL) {
        e.trailerURL = d.trailerURL->toString(QUrl::FullyEncoded);
        for (const QString& text : {*e.trailerURL, d.trailerURL->toString()})
            if (!isRecordURL(text))
                tally.fail(("a trailer the library file refuses: " + text).toUtf8().constData(), input);
    }
    e.episodes = d.episodes;
    e.matchState = MatchState::Matched;
    e.addedAt = currentRecordDate();
    const std::optional<QByteArray> saved = encodeJson(e);
    if (!saved) return tally.fail("details that cannot be saved", input);
    const std::optional<MediaEntry> loaded = decodeJson<MediaEntry>(*saved);
    if (!loaded)
        return tally.fail(("details saved as text that does not read: " + *saved).constData(), input);
    const std::optional<QByteArray> again = encodeJson(*loaded);
    if (!again || decodeJson<MediaEntry>(*again) != loaded)
        tally.fail(("details that load back as another value: " + *saved).constData(), input);
}

template <class P> Call search(std::function<P(const CatalogueAddresses&)> make, MediaKind kind) {
    return [make, kind](const CatalogueAddresses& a, fuzz::Tally& tally, const QByteArray& input) {
        expectingReportedErrors(
            [&] {
                const QList<MetadataCandidate> hits =
                    awaitTask(make(a).search(MetadataQuery{QStringLiteral("harbour lights"), 2019, kind}));
                if (hits.size() > 20) tally.fail("more than 20 hits", input);
            },
            input, tally);
    };
}

template <class P> Call details(std::function<P(const CatalogueAddresses&)> make, MediaKind kind) {
    return [make, kind](const CatalogueAddresses& a, fuzz::Tally& tally, const QByteArray& input) {
        expectingReportedErrors(
            [&] {
                checkDetails(awaitTask(make(a).details(QStringLiteral("501"), kind)), kind, input, tally);
            },
            input, tally);
    };
}

const std::function<CinemetaProvider(const CatalogueAddresses&)> cinemeta = [](const CatalogueAddresses& a) {
    return CinemetaProvider(a);
};
const std::function<TVMazeProvider(const CatalogueAddresses&)> tvmaze = [](const CatalogueAddresses& a) {
    return TVMazeProvider(a);
};
const std::function<TMDBProvider(const CatalogueAddresses&)> tmdb = [](const CatalogueAddresses& a) {
    return TMDBProvider(QStringLiteral("fuzz-key"), a);
};

// The calls that ask for the reply a seed is shaped like.
QList<Call> callsFor(const QString& seedName) {
    if (seedName.startsWith(QLatin1String("cinemeta-search")))
        return {search(cinemeta, MediaKind::Show), search(cinemeta, MediaKind::Movie)};
    if (seedName.startsWith(QLatin1String("cinemeta-meta")))
        return {details(cinemeta, MediaKind::Show), details(cinemeta, MediaKind::Movie)};
    if (seedName.startsWith(QLatin1String("tvmaze-search"))) return {search(tvmaze, MediaKind::Show)};
    if (seedName.startsWith(QLatin1String("tvmaze-show"))) return {details(tvmaze, MediaKind::Show)};
    if (seedName.startsWith(QLatin1String("tmdb-search")))
        return {search(tmdb, MediaKind::Movie), search(tmdb, MediaKind::Show)};
    if (seedName.startsWith(QLatin1String("tmdb-movie"))) return {details(tmdb, MediaKind::Movie)};
    // A show's reply and its seasons' replies are both served the mutated input.
    if (seedName.startsWith(QLatin1String("tmdb-show")) || seedName.startsWith(QLatin1String("tmdb-season")))
        return {details(tmdb, MediaKind::Show)};
    return {};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Broken replies are logged by the thousand here; only the tally speaks.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    ScopedXdgHome home;
    const auto services = std::make_unique<TestServices>();
    Web::session()->cache()->clear();

    QByteArray body;
    FakeHttpServer server;
    server.setFallback([&body](const FakeHttpServer::Request&) {
        return FakeHttpServer::Reply::json(body).withHeader("Cache-Control", "no-store");
    });
    CatalogueAddresses addresses;
    addresses.cinemeta = server.baseUrl();
    addresses.tvmaze = server.baseUrl();
    addresses.tmdb = QUrl(server.baseUrl().toString() + QStringLiteral("/3"));
    addresses.tmdbImages = QUrl(server.baseUrl().toString() + QStringLiteral("/t/p/"));
    addresses.videoSite = QUrl(QStringLiteral("https://video.example"));

    fuzz::Tally tally("fuzz_catalogue");
    const auto seeds = fuzz::seeds(QStringLiteral("catalogue"));
    QList<QByteArray> corpus;
    for (const auto& [name, bytes] : seeds)
        corpus.append(bytes);
    fuzz::Mutator mutator(kSeed);
    for (const auto& [name, seed] : seeds) {
        const QList<Call> calls = callsFor(name);
        if (calls.isEmpty()) tally.fail(("a seed no call asks for: " + name).toUtf8().constData(), seed);
        for (int i = 0; i <= kMutationsPerSeed; ++i) {
            body = i == 0 ? seed : mutator.mutate(seed, corpus);
            tally.input();
            for (const Call& call : calls)
                call(addresses, tally, body);
        }
    }
    return tally.finish();
}
