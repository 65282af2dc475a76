/*
 * Builds matched films, series, playback marks and poster files with fixed dates and sizes, so
 * that the views show the same thing on each run. StoreFixture puts a LibraryStore over them:
 * secrets are stubbed and the clock is fixed before the store starts, and only then is it
 * installed as the shared instance. Tests then change the store through copies that are edited and
 * set back whole.
 */
#pragma once

#include "Records.h"
#include "TestSupport.h"
#include "metadata/Catalogues.h"
#include "models/Library.h"
#include "models/Tag.h"
#include "models/Watch.h"
#include "platform/core/UserDefaults.h"
#include "store/LibraryStore.h"
#include "store/StoreSecrets.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Invented titles for the views' tests, and a started store over a scratch support folder.
namespace BrowseFixtures {

// The time the fixture's clock starts at. Marks are dated relative to it, so what a view says
// about recent titles does not depend on the day of the run.
inline const QDateTime referenceNow = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

inline MediaEntry film(const QString& id, const QString& title, const QString& year = {},
                       const QStringList& genres = {}) {
    MediaEntry e = Records::movie(id, QDateTime(QDate(2025, 1, 10), QTime(9, 0), Qt::UTC));
    e.parsedTitle = title.toLower();
    e.title = title;
    if (!year.isEmpty()) e.year = year;
    e.genres = genres;
    e.matchState = MatchState::Matched;
    // Relies on the record already holding one file; only its size is replaced.
    e.files[0].sizeBytes = 2'400'000'000;
    return e;
}

// The number doubles as the day of January 2024 on which the episode airs, so it has to stay
// within 1 to 31. Without a title, number 3 becomes "Chapter 3".
inline EpisodeInfo episode(qint64 season, qint64 number, const QString& title = {}) {
    return Records::episode(season, number,
                            title.isEmpty() ? QStringLiteral("Chapter %1").arg(number) : title,
                            QDateTime(QDate(2024, 1, int(number)), QTime(0, 0), Qt::UTC));
}

inline MediaEntry series(const QString& id, const QString& title, int episodes, const QString& year = {},
                         const QStringList& genres = {}) {
    MediaEntry e = Records::show(id, {}, QDateTime(QDate(2025, 1, 10), QTime(9, 0), Qt::UTC));
    e.parsedTitle = title.toLower();
    e.title = title;
    if (!year.isEmpty()) e.year = year;
    e.genres = genres;
    e.matchState = MatchState::Matched;
    // Episodes and files grow in step, both in season 1, so each episode has its file. The number
    // is padded to two digits: n = 3 gives S01E03.mkv. With a count of 0 nothing is appended.
    for (int n = 1; n <= episodes; ++n) {
        e.episodes.append(episode(1, n));
        MediaFileRef f = Records::file(
            QStringLiteral("/shows/%1/S01E%2.mkv").arg(id).arg(n, 2, 10, QLatin1Char('0')), 1, n);
        f.sizeBytes = 800'000'000;
        e.files.append(f);
    }
    return e;
}

inline PlaybackMark mark(double position, double duration) {
    PlaybackMark m;
    m.position = position;
    m.duration = duration;
    // One hour before the reference time, that is 11:00 UTC on the same day.
    m.openedAt = referenceNow.addSecs(-3600);
    return m;
}

// A poster picture of a title, drawn into `folder`: a gradient of the hue and the title.
inline QString poster(const QString& folder, const QString& id, const QString& title, int hue) {
    QImage image(360, 540, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, 540);
    // The remainder keeps the hue within the range QColor takes, also after the shift below: 340
    // stays 340 at the top and becomes 380 % 360 = 20 at the bottom. The hue passed in must not be
    // negative.
    g.setColorAt(0, QColor::fromHsv(hue % 360, 140, 210));
    g.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 200, 70));
    p.fillRect(image.rect(), g);
    p.setPen(QColor(255, 255, 255, 60));
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPointF(80 + i * 40, 180 + (i % 3) * 30), 60 + i * 8, 60 + i * 8);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(38);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(24, 330, 312, 190), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, title.toUpper());
    // Painting has to end before the image is written. The folder must exist by then, because
    // saving does not create it.
    p.end();
    const QString path = folder + QLatin1Char('/') + id + QStringLiteral(".png");
    image.save(path);
    return QUrl::fromLocalFile(path).toString();
}

// A store with a fresh support folder and defaults, installed as the application's.
class StoreFixture : public ::testing::Test {
protected:
    ScopedDefaults defaultsScope;
    std::unique_ptr<LibraryStore> store;
    // The store reads this member through the function set below, so a test moves the store's time
    // by assigning to it.
    QDateTime clock = referenceNow;

    void SetUp() override {
        // Lookups find nothing and writes are dropped, so the tests leave the real secret storage
        // alone. It is in place before the store is made, so init already works with it.
        StoreSecrets::setBackendForTesting(
            [](const QString&) -> std::optional<QString> { return std::nullopt; },
            [](const QString&, const QString&) {});
        store = std::make_unique<LibraryStore>();
        store->setClockForTesting([this] { return clock; });
        store->init();
        // Catalogue searches (the artwork sheet's, say) go nowhere: a closed port on this machine.
        CatalogueAddresses nowhere;
        nowhere.cinemeta = nowhere.tvmaze = nowhere.tmdb = QUrl(QStringLiteral("http://127.0.0.1:9"));
        store->setCatalogueAddresses(nowhere);
        LibraryStore::setInstance(store.get());
    }
    // The store stops being the shared instance first, then writes what is still pending while it
    // exists. The secrets backend is put back only once the store is gone.
    void TearDown() override {
        LibraryStore::setInstance(nullptr);
        store->flushSaves();
        store.reset();
        StoreSecrets::setBackendForTesting({}, {});
    }

    // The edit works on a copy, and the store gets the result in a single call.
    void setWatch(const std::function<void(WatchState&)>& edit) {
        WatchState w = store->watch();
        edit(w);
        store->setWatch(w);
    }
    // Adds the folder as a new tag without looking for an existing one, so call it once for each
    // folder. The ids may already belong to other folders; those assignments stay.
    void fileIn(const QString& folder, const QStringList& ids, bool pinned,
                const QString& color = QStringLiteral("blue")) {
        TagStore tags = store->tagStore();
        tags.tags.append(LibraryTag{folder, color});
        for (const QString& id : ids)
            tags.assignments[id].insert(folder);
        if (pinned) tags.pinned.append(folder);
        store->setTagStore(tags);
    }
};

} // namespace BrowseFixtures
