#pragma once

#include "ViewSupport.h"
#include "app/Navigation.h"
#include "app/Shell.h"
#include "app/TVBetaInvite.h"
#include "app/UpdateNoticeState.h"
#include "platform/BootClock.h"
#include "platform/ShowInFolder.h"
#include "plex/PlexAccount.h"
#include "updates/Ticket.h"
#include "updates/Updater.h"

#include <QCoreApplication>
#include <QQuickItem>

// An updater that records what the views ask of it: a download is only counted; a skip is counted
// and returns the state to idle with the animation, as the updater does.
class RecordingUpdater : public Updater {
    Q_OBJECT
public:
    int downloads = 0;
    int skips = 0;
    Q_INVOKABLE void downloadOffered() { ++downloads; }
    Q_INVOKABLE void skipOffered() {
        ++skips;
        setStateForTesting(State::idle(), true);
    }
};

// A boot clock the test moves by hand.
class HandClock : public BootClock {
public:
    qint64 now = 5'000'000;
    qint64 nowMs() const override { return now; }
    void sleepFor(qint64 ms) {
        now += ms;
        Q_EMIT resumed();
    }
};

// The main window's root view over a library of a few titles, with the application's objects made
// here: the updater is a RecordingUpdater, the file manager (behind ShowInFolder) and the link
// opener record what they are handed, and the confirmation counts on a clock of the test's.
class NoticeViewTest : public ViewTest {
protected:
    RecordingUpdater updater;
    Ticket ticket;
    std::unique_ptr<PlexAccount> plexAccount;
    std::unique_ptr<Navigation> navigation;
    std::unique_ptr<Shell> shell;
    HandClock clock;
    QList<QUrl> revealed;
    QList<QUrl> opened;

    static constexpr const char* rootQml = "import Vantile.App\nRootView {}\n";

    void SetUp() override {
        ViewTest::SetUp();
        QCoreApplication::setApplicationVersion(QStringLiteral("2.0.3"));
        store->setEntries(library(8));
        store->setFolders({QUrl::fromLocalFile(posters.path())});
        plexAccount = std::make_unique<PlexAccount>();
        navigation = std::make_unique<Navigation>(store.get());
        Navigation::setInstance(navigation.get());
        shell = std::make_unique<Shell>(store.get(), &updater, &ticket, plexAccount.get(), nullptr);
        Shell::setInstance(shell.get());
        UpdateNoticeState::setClockForTesting(&clock);
        // ShowInFolder itself, with a file manager that records what it is asked to show.
        UpdateNoticeState::setRevealerForTesting([this](const QUrl& url) {
            return ShowInFolder::show(
                url,
                [this](const QUrl& file) {
                    revealed.append(file);
                    return true;
                },
                [](const QString&, const QStringList&) { return false; });
        });
        TVBetaInvite::setOpenerForTesting([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
    }
    void TearDown() override {
        root.reset();
        window.reset();
        engine.reset();
        TVBetaInvite::setOpenerForTesting({});
        UpdateNoticeState::setRevealerForTesting({});
        UpdateNoticeState::setClockForTesting(nullptr);
        Shell::setInstance(nullptr);
        shell.reset();
        Navigation::setInstance(nullptr);
        navigation.reset();
        plexAccount.reset();
        QCoreApplication::setApplicationVersion(QString());
        ViewTest::TearDown();
    }

    QQuickItem* open(QSize size = QSize(1280, 800)) {
        QQuickItem* page = load(QByteArray("import QtQuick.Controls.Basic\n") + rootQml, size);
        spinFor(400);
        return page;
    }

    static Updater::Release release(const QString& version, const QString& notes = {}) {
        Updater::Release r;
        r.version = version;
        r.build = 210;
        r.notes = notes;
        r.url = QUrl(QStringLiteral("https://vantile.app/releases/Vantile-%1.tar.xz").arg(version));
        return r;
    }
    static Updater::State of(Updater::Kind kind, double fraction = 0) {
        Updater::State s;
        s.kind = kind;
        s.fraction = fraction;
        if (kind == Updater::Kind::Downloaded)
            s.image = QUrl::fromLocalFile(QStringLiteral("/home/user/Downloads/Vantile-2.1.tar.xz"));
        if (kind == Updater::Kind::Failed) s.message = QStringLiteral("The network connection was lost.");
        return s;
    }
    void setState(const Updater::State& state, bool animated = true) {
        updater.setStateForTesting(state, animated);
    }

    void click(QQuickItem* item) {
        ASSERT_TRUE(item);
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre);
        spinFor(30);
    }
    void key(int key) {
        QTest::keyClick(window.get(), Qt::Key(key));
        spinFor(30);
    }
    // Waits for springs and fades to come to rest.
    void settle(int ms = 900) { spinFor(ms); }
};
