#pragma once

#include "BrowseFixtures.h"
#include "FakeHttpServer.h"
#include "metadata/Catalogues.h"
#include "metadata/MetadataProvider.h"
#include "search/PauseTimer.h"
#include "search/WishlistSearch.h"

#include <QCoro/QCoroFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>

#include <chrono>
#include <functional>

// A pause timer on a clock the test moves: restart() arms a shot `pause` from now, advance()
// moves the clock and fires a shot that fell due.
class ManualPauseTimer : public PauseTimer {
public:
    struct Clock {
        std::chrono::milliseconds now{0};
        std::chrono::milliseconds due{-1};
        std::function<void()> fire;
        int restarts = 0;
    };
    explicit ManualPauseTimer(std::shared_ptr<Clock> clock) : m_clock(std::move(clock)) {}
    void restart(std::chrono::milliseconds pause, std::function<void()> fire) override {
        m_clock->due = m_clock->now + pause;
        m_clock->fire = std::move(fire);
        ++m_clock->restarts;
    }
    void stop() override {
        m_clock->due = std::chrono::milliseconds(-1);
        m_clock->fire = {};
    }

private:
    std::shared_ptr<Clock> m_clock;
};

// Holds searches until the test lets them go.
class SearchGate {
public:
    void close() {
        m_promise = std::make_shared<QPromise<void>>();
        m_promise->start();
    }
    void open() {
        if (!m_promise) return;
        const std::shared_ptr<QPromise<void>> promise = std::move(m_promise);
        promise->finish();
    }
    bool closed() const { return m_promise != nullptr; }
    QFuture<void> opened() const { return m_promise->future(); }

private:
    std::shared_ptr<QPromise<void>> m_promise;
};

// A store over a fake Cinemeta answering film and series searches from two tables (the hits'
// titles carry the text searched, so a result tells which search it came from), and an add box
// over it on a clock of the test's.
class WishlistSearchFixture : public BrowseFixtures::StoreFixture {
protected:
    using Reply = FakeHttpServer::Reply;
    struct Hit {
        QString id;
        QString name;
        QString year;
    };
    FakeHttpServer cinemeta;
    QList<Hit> filmHits;
    QList<Hit> seriesHits;
    std::shared_ptr<ManualPauseTimer::Clock> pauseClock = std::make_shared<ManualPauseTimer::Clock>();
    int answered = 0; // searches the store has answered
    SearchGate gate;
    QStringList searched; // the texts handed to the store, in order
    std::unique_ptr<WishlistSearch> box;

    void SetUp() override {
        StoreFixture::SetUp();
        store->setWishlist({}); // the defaults file outlives a test
        cinemeta.setFallback([this](const FakeHttpServer::Request& r) {
            const bool films = r.path.startsWith("/catalog/movie/");
            const bool shows = r.path.startsWith("/catalog/series/");
            if (!films && !shows) return Reply::json("{}", 404);
            QJsonArray metas;
            for (const Hit& h : films ? filmHits : seriesHits) {
                QJsonObject m{{"id", h.id}, {"name", h.name}};
                if (!h.year.isEmpty()) m.insert("releaseInfo", h.year);
                metas.append(m);
            }
            return Reply::json(QJsonDocument(QJsonObject{{"metas", metas}}).toJson(QJsonDocument::Compact));
        });
        store->setSource(MetadataSource::Cinemeta);
        CatalogueAddresses a;
        a.cinemeta = cinemeta.baseUrl();
        store->setCatalogueAddresses(a);

        box = std::make_unique<WishlistSearch>(store.get());
        box->setPauseTimer(std::make_unique<ManualPauseTimer>(pauseClock));
        QPointer<LibraryStore> held(store.get());
        box->setSearch([this, held](QString text) -> QCoro::Task<QList<MetadataCandidate>> {
            searched.append(text);
            if (gate.closed()) co_await gate.opened();
            QList<MetadataCandidate> hits;
            if (held) hits = co_await held->searchWishlist(text);
            ++answered;
            co_return hits;
        });
    }
    void TearDown() override {
        box.reset();
        StoreFixture::TearDown();
    }

    // Moves the clock; a shot that falls due fires, and the event loop turns until the searches
    // started have answered (all but one the gate holds).
    void advance(int ms) {
        ManualPauseTimer::Clock& c = *pauseClock;
        c.now += std::chrono::milliseconds(ms);
        if (c.due.count() >= 0 && c.now >= c.due && c.fire) {
            const std::function<void()> fire = std::move(c.fire);
            c.due = std::chrono::milliseconds(-1);
            c.fire = {};
            fire();
        }
        settle();
    }
    void settle() {
        EXPECT_TRUE(spinUntil([&] { return answered + (gate.closed() ? 1 : 0) >= searched.size(); }, 10000));
        spinFor(10);
    }
    // `count` film hits named after `word`.
    void hitsFor(const QString& word, int films, int series = 0) {
        filmHits.clear();
        seriesHits.clear();
        for (int i = 0; i < films; ++i)
            filmHits.append(
                {QStringLiteral("tt%1").arg(i + 1), word + QStringLiteral(" %1").arg(i + 1), "2020"});
        for (int i = 0; i < series; ++i)
            seriesHits.append(
                {QStringLiteral("ts%1").arg(i + 1), word + QStringLiteral(" show %1").arg(i + 1), ""});
    }
    QStringList shownIDs() const {
        QStringList out;
        CandidateListModel* m = box->results();
        for (int i = 0; i < m->rowCount(); ++i)
            out.append(m->data(m->index(i), CandidateListModel::CandidateIDRole).toString());
        return out;
    }
    QStringList shownTitles() const {
        QStringList out;
        CandidateListModel* m = box->results();
        for (int i = 0; i < m->rowCount(); ++i)
            out.append(m->data(m->index(i), CandidateListModel::TitleRole).toString());
        return out;
    }
    // Types `text` one character more at a time, `gapMs` apart.
    void type(const QString& text, int gapMs) {
        for (qsizetype n = 1; n <= text.size(); ++n) {
            box->setQuery(text.left(n));
            if (n < text.size()) advance(gapMs);
        }
    }
};
