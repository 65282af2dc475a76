// The table of catalogues: each row's client asks its own service, with the key where one is
// needed, at the address the row probes before a scan; and the default failure-reporting search
// of a single catalogue.

#include "WebTestSupport.h"

#include "metadata/Catalogues.h"
#include "metadata/CinemetaProvider.h"
#include "metadata/MetadataProvider.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace web_test;
using Reply = FakeHttpServer::Reply;

namespace {

class CataloguesTest : public WebTest {
protected:
    void SetUp() override {
        WebTest::SetUp();
        for (FakeHttpServer* s : {&cinemeta, &tvmaze, &tmdb})
            s->setFallback([](const FakeHttpServer::Request&) { return Reply::json("{}", 404); });
    }
    CatalogueAddresses addresses() const {
        CatalogueAddresses a;
        a.cinemeta = cinemeta.baseUrl();
        a.tvmaze = tvmaze.baseUrl();
        a.tmdb = QUrl(tmdb.baseUrl().toString() + "/3");
        return a;
    }
    // The servers a client asked, by name.
    QStringList asked() const {
        QStringList out;
        if (cinemeta.requestCount() > 0) out.append("cinemeta");
        if (tvmaze.requestCount() > 0) out.append("tvmaze");
        if (tmdb.requestCount() > 0) out.append("tmdb");
        return out;
    }

    FakeHttpServer cinemeta;
    FakeHttpServer tvmaze;
    FakeHttpServer tmdb;
};

} // namespace

TEST_F(CataloguesTest, EachRowsClientAsksItsServiceWithTheKeyAtTheAddressItProbes) {
    const struct {
        MetadataSource source;
        const char* raw;
        const char* label;
        bool needsKey;
        QStringList asked; // for a series search with a key
    } cases[] = {
        {MetadataSource::Automatic, "automatic", "Automatic", false, {"cinemeta", "tvmaze", "tmdb"}},
        {MetadataSource::Cinemeta, "cinemeta", "Cinemeta", false, {"cinemeta"}},
        {MetadataSource::TVmaze, "tvmaze", "TVmaze", false, {"tvmaze"}},
        {MetadataSource::TMDB, "tmdb", "TMDB", true, {"tmdb"}},
    };
    ASSERT_EQ(std::size(cases), allCatalogues.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        const Catalogue& row = catalogueOf(c.source);
        EXPECT_EQ(row.source, c.source);
        EXPECT_EQ(rawText(c.source), QString::fromLatin1(c.raw));
        EXPECT_EQ(fromRaw<MetadataSource>(QString::fromLatin1(c.raw)), c.source);
        EXPECT_EQ(catalogueNamed(QString::fromLatin1(c.raw)), &row);
        EXPECT_EQ(labelOf(c.source), QString::fromLatin1(c.label));
        EXPECT_EQ(row.needsKey, c.needsKey);

        Web::session()->cache()->clear();
        for (FakeHttpServer* s : {&cinemeta, &tvmaze, &tmdb})
            s->clearRequests();
        const CatalogueAddresses a = addresses();
        const std::shared_ptr<const MetadataProviding> client = row.make(QStringLiteral("k3y"), a);
        ASSERT_TRUE(client);
        (void)failure(client->search({QStringLiteral("Dusk"), std::nullopt, MediaKind::Show}));
        EXPECT_EQ(asked(), c.asked);
        if (c.asked.contains("tmdb")) {
            ASSERT_GE(tmdb.requestCount(), 1);
            EXPECT_EQ(tmdb.requests().front().queryValue("api_key"), "k3y");
        }
        // A single catalogue is reached at the address a scan probes for it.
        if (c.asked.size() == 1) {
            const QUrl probed = a.*row.address;
            const QHash<QString, QUrl> servers{
                {"cinemeta", a.cinemeta}, {"tvmaze", a.tvmaze}, {"tmdb", a.tmdb}};
            EXPECT_EQ(probed, servers.value(c.asked.front()));
        }
    }
    EXPECT_EQ(catalogueNamed(u"TMDB"), nullptr);
    EXPECT_EQ(catalogueNamed(u""), nullptr);
    EXPECT_EQ(allCatalogues.front().source, MetadataSource{});
}

// Without a key the automatic source leaves out the catalogues that need one.
TEST_F(CataloguesTest, AutomaticWithoutAKeyAsksOnlyTheKeylessCatalogues) {
    const auto client = catalogueOf(MetadataSource::Automatic).make(QString(), addresses());
    (void)failure(client->search({QStringLiteral("Dusk"), std::nullopt, MediaKind::Show}));
    EXPECT_EQ(asked(), (QStringList{"cinemeta", "tvmaze"}));
}

// One catalogue's search reports a failure instead of throwing it, tells an answered empty search
// from one that was not answered, and still ends a cancelled search as cancelled.
TEST_F(CataloguesTest, SingleCatalogueSearchReportsItsFailure) {
    const CinemetaProvider provider(addresses());
    const MetadataQuery query{QStringLiteral("Dusk"), std::nullopt, MediaKind::Movie};

    cinemeta.route("GET", "/catalog/movie/top/search=Dusk.json",
                   Reply::json(R"({"metas":[{"id":"tt1","name":"Dusk","releaseInfo":"2017"}]})"));
    MetadataProviding::SearchOutcome answered = run(provider.searchReportingFailure(query));
    EXPECT_FALSE(answered.failure);
    ASSERT_EQ(answered.hits.size(), 1);
    EXPECT_EQ(answered.hits[0].id, "tt1");

    cinemeta.route("GET", "/catalog/movie/top/search=Dusk.json", Reply::json(R"({"metas":[]})"));
    Web::session()->cache()->clear();
    MetadataProviding::SearchOutcome empty = run(provider.searchReportingFailure(query));
    EXPECT_TRUE(empty.hits.isEmpty());
    EXPECT_FALSE(empty.failure);

    Reply drop;
    drop.dropConnection = true;
    cinemeta.route("GET", "/catalog/movie/top/search=Dusk.json", drop);
    Web::session()->cache()->clear();
    MetadataProviding::SearchOutcome dropped = run(provider.searchReportingFailure(query));
    EXPECT_TRUE(dropped.hits.isEmpty());
    ASSERT_TRUE(dropped.failure);
    EXPECT_THROW(std::rethrow_exception(dropped.failure), TransportError);

    CancelToken cancelled;
    cancelled.cancel();
    EXPECT_THROW(run(provider.searchReportingFailure(query, cancelled)), CancelledError);
}
