/*
 * Sets up the surroundings in which tests run a real LibraryStore, or a play part on its own. A
 * test writes files with put or putJson, fills the defaults or the keychain map, then calls
 * started(), which loads them; saved() reads results back from disk. The accessor structs let a
 * test check or force inner state. The play host serves plain fields through callbacks and records
 * what comes back. Those callbacks, like the store's clock, point into the object that made them,
 * so it must outlive their users.
 */
#pragma once

#include "Records.h"
#include "TestSupport.h"
#include "library/Persistence.h"
#include "metadata/MetadataProvider.h"
#include "models/Json.h"
#include "platform/core/UserDefaults.h"
#include "store/FileChooser.h"
#include "store/LibraryQueries.h"
#include "store/LibraryScan.h"
#include "store/LibraryStore.h"
#include "store/PlayLauncher.h"
#include "store/PlexLibrary.h"
#include "store/StoreSecrets.h"

#include <QDir>
#include <QHash>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

// The Plex library's private setters, for the tests.
struct PlexLibraryTesting {
    static void setReconnecting(PlexLibrary& p, bool v) { p.setReconnecting(v); }
    static void setLastRefresh(PlexLibrary& p, const QDateTime& v) { p.setLastRefresh(v); }
};

// The store's private members, for the tests.
struct LibraryStoreTesting {
    static QList<MediaEntry> hidingBoxed(const LibraryStore& s, const QList<MediaEntry>& l) {
        return s.hidingBoxed(l);
    }
    static QList<MediaEntry> pinningLanded(const LibraryStore& s, const QList<MediaEntry>& l) {
        return s.pinningLanded(l);
    }
    static std::optional<QDateTime> recentlyLanded(const LibraryStore& s, const MediaEntry& e) {
        return s.recentlyLanded(e);
    }
    static void pruneArrivals(LibraryStore& s) { s.pruneArrivals(); }
    static QSet<QString> pendingArrivalIDs(const LibraryStore& s) { return s.pendingArrivalIDs(); }
    static double lastProgressSave(const LibraryStore& s) { return s.m_lastProgressSave; }
    static const QList<QUrl>& activeScopes(const LibraryStore& s) { return s.m_activeScopes; }
    static bool reconnectingPlex(const LibraryStore& s) { return s.plex().reconnecting(); }
    static const QDateTime& lastPlexRefresh(const LibraryStore& s) { return s.plex().lastRefresh(); }
    static bool handingOff(const LibraryStore& s) { return s.m_handingOff; }
    // Tells whether a token is held, not whether a scan is still running: a cancelled token counts
    // until it is cleared.
    static bool hasScanTask(const LibraryStore& s) { return s.libraryScan().task().has_value(); }
    static void setReconnectingPlex(LibraryStore& s, bool v) {
        PlexLibraryTesting::setReconnecting(s.plex(), v);
    }
    static void setLastPlexRefresh(LibraryStore& s, const QDateTime& v) {
        PlexLibraryTesting::setLastRefresh(s.plex(), v);
    }
    static void setScanTask(LibraryStore& s, const std::optional<CancelToken>& v) { s.setScanTask(v); }
    static void setActiveScopes(LibraryStore& s, const QList<QUrl>& v) { s.setActiveScopes(v); }
    static void setLastProgressSave(LibraryStore& s, double v) { s.setLastProgressSave(v); }
    static void setHandingOff(LibraryStore& s, bool v) { s.setHandingOff(v); }
    // Off: every query recomputes its answer.
    static void keepAnswers(LibraryStore& s, bool on) { s.queries().setKeepsAnswers(on); }
};

// An open panel that records each panel it was asked to show and answers with `answer`.
class AnsweringChooser : public FileChooser {
public:
    // Empty unless a test fills it, which stands for the user cancelling the panel.
    QList<QUrl> answer;
    QList<Panel> panels;
    // Awaits nothing, so the answer is ready without the event loop turning. The panel comes by
    // value and so lives in the coroutine's own frame.
    QCoro::Task<QList<QUrl>> choose(Panel panel) override {
        panels.append(panel);
        co_return answer;
    }
};

// A play part's host with no store behind it: the library, watch state and settings it hands
// out, and a record of what the part committed.
struct TestPlayHost {
    QDateTime clock = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
    QList<MediaEntry> entries;
    WatchState watch;
    bool plexSource = false;
    bool alwaysExternal = false;
    bool preferLocalCopies = false;
    bool playFullScreen = false;
    bool autoplayNext = false;
    bool autoMarkWatched = false;
    FileChooser* chooser = nullptr;

    int watchEdits = 0;
    QList<std::tuple<QString, QString, double, double>> progress; // (title, path, position, duration)
    int progressFlushes = 0;
    QList<std::tuple<QString, QString, QString>> failures; // (title, path, title id)
    QList<QString> offlineNotices;
    bool handingOff = false;
    // Keeps the whole run of writes, so switching on and off again shows as true, false although
    // the flag ends where it began.
    QList<bool> handingOffWrites;
    int configurationChanges = 0;

    // The callbacks capture this and read the fields when called, so a test may change a setting
    // after building the host and the part sees it. The object must stay in place while the host
    // is in use: a copy's fields would not be the ones the callbacks read.
    PlayLauncher::Host host() {
        PlayLauncher::Host h;
        h.now = [this] { return clock; };
        // Without the written return type the lambda would return a copy of the list, and a
        // reference bound to that copy would dangle.
        h.entries = [this]() -> const QList<MediaEntry>& { return entries; };
        h.watch = [this]() -> const WatchState& { return watch; };
        h.editWatch = [this](const std::function<void(WatchState&)>& edit) {
            edit(watch);
            ++watchEdits;
        };
        // The tuple's first place holds the id as passed in; of the file reference, the path alone
        // is kept.
        h.recordProgress = [this](const QString& id, const MediaFileRef& file, double position,
                                  double duration) {
            progress.append({id, file.path, position, duration});
        };
        h.flushProgress = [this] { ++progressFlushes; };
        h.playbackFailed = [this](const QString& title, const MediaFileRef& file, const QString& id) {
            failures.append({title, file.path, id});
        };
        h.setOfflineNotice = [this](const QString& notice) { offlineNotices.append(notice); };
        h.handingOff = [this] { return handingOff; };
        h.setHandingOff = [this](bool on) {
            handingOff = on;
            handingOffWrites.append(on);
        };
        h.plexSource = [this] { return plexSource; };
        h.alwaysExternal = [this] { return alwaysExternal; };
        h.preferLocalCopies = [this] { return preferLocalCopies; };
        h.playFullScreen = [this] { return playFullScreen; };
        h.autoplayNext = [this] { return autoplayNext; };
        h.autoMarkWatched = [this] { return autoMarkWatched; };
        h.configurationChanged = [this] { ++configurationChanges; };
        h.plexClient = [] { return std::optional<PlexClient>(); };
        h.reconnectPlex = []() -> QCoro::Task<> { co_return; };
        h.chooser = [this] { return chooser; };
        h.store = [] { return static_cast<LibraryStore*>(nullptr); };
        return h;
    }
};

// A fresh support folder, defaults file and keychain for every test, and a clock the test moves.
class StoreTest : public ::testing::Test {
protected:
    ScopedXdgHome home;
    ScopedDefaults defaultsScope;
    QHash<QString, QString> keychain;
    QList<std::pair<QString, QString>> keychainWrites; // (account, value)
    QDateTime clock = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);

    // A derived fixture has to call this before it starts a store, so that secrets are already
    // read from and written to the map.
    void SetUp() override {
        StoreSecrets::setBackendForTesting(
            [this](const QString& account) -> std::optional<QString> {
                const auto it = keychain.constFind(account);
                if (it == keychain.cend()) return std::nullopt;
                return *it;
            },
            [this](const QString& value, const QString& account) {
                // The backend passes the value first, while the logged pair puts the account
                // first. Removals are logged too, with an empty value.
                keychainWrites.append({account, value});
                if (value.isEmpty())
                    keychain.remove(account);
                else
                    keychain.insert(account, value);
            });
    }
    // The installed callbacks capture this fixture, so they are replaced with empty ones before it
    // is destroyed.
    void TearDown() override { StoreSecrets::setBackendForTesting({}, {}); }

    UserDefaults& defaults() { return UserDefaults::standard(); }
    QString support() const { return home.dataHome() + QStringLiteral("/VantilePlex"); }
    QString file(const QString& name) const { return support() + QLatin1Char('/') + name; }
    // Creates the folder on first use. A failed write marks the test as failed, but ASSERT_TRUE
    // returns from this helper alone, so the test body carries on.
    void put(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(support());
        ASSERT_TRUE(writeFile(file(name), bytes));
    }
    template <class T> void putJson(const QString& name, const T& value) { put(name, *encodeJson(value)); }

    // A store started up over what the test put in place.
    std::unique_ptr<LibraryStore> started() {
        // The clock goes in before init, so that dates taken during loading come from the test
        // too. It is read through the fixture, so moving clock later also moves the store's time.
        auto store = std::make_unique<LibraryStore>();
        store->setClockForTesting([this] { return clock; });
        store->init();
        return store;
    }

    // Reads the disk and not the store, so pending saves have to be flushed first.
    template <class T> std::optional<T> saved(const QString& name) {
        return decodeJson<T>(readFile(file(name)));
    }
};

using Records::movie;
using Records::show;

inline EpisodeInfo episode(qint64 season, qint64 number, std::optional<QDateTime> aired = std::nullopt) {
    return Records::episode(season, number, QStringLiteral("Episode %1x%2").arg(season).arg(number), aired);
}
