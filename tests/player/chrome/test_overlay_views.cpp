// The overlays in the player window over real clips made by ffmpeg: the commentary choice
// switching the engine's audio track, and pictures of the transport bar, the chrome, the up-next
// card, the film suggestions, the failure overlay and the information panel for looking at.
#include "design/Theme.h"
#include "player/ChromeState.h"
#include "player/InfoPanelState.h"
#include "player/OverlayClock.h"
#include "player/PlayerWindowController.h"
#include "player/TransportState.h"
#include "player/UpNextState.h"

#include "PlaybackHarness.h"
#include "StoreTestSupport.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Drives a live player window through a gtest fixture and checks what its overlays report while a
// clip decodes. SetUp writes a small library, starts a store on it and hands that to the window
// controller; each test then calls play(), waits for the engine's phase and position, and reaches
// the overlays' state objects through object names in the QML tree. Overlay state and engine state
// change at different moments, so the tests spin the event loop on a condition with a time limit
// where a change needs time. Tests of hiding and menus put the shared overlay clock under manual
// control, and the video runs in real time throughout. Pictures are saved for a person to look at,
// and no test compares them.
Q_IMPORT_QML_PLUGIN(Vantile_PlayerPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_DesignPlugin)

using Phase = PlaybackController::PhaseKind;
using namespace std::chrono_literals;

namespace {

// Encodes into one temporary directory that lives until the process ends, so a returned path stays
// valid across tests. The name comes last on the command line as the output, and its extension
// picks the container. A failed or overlong run (180 s) records a test failure and returns an
// empty path instead of stopping the caller.
QString ffmpeg(const QString& name, const QStringList& args) {
    static QTemporaryDir dir;
    const QString file = dir.path() + QLatin1Char('/') + name;
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args + QStringList{file});
    if (!p.waitForFinished(180000) || p.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return file;
}

// 11 min of a moving test pattern at a low frame rate, with a main audio track and a
// commentary track.
const QString& longClip() {
    // The static makes the encode happen once per process, on first use, and later callers get the
    // same path. At 2 frames a second a keyframe interval of 4 puts a keyframe every 2 s, which
    // keeps seeks short. The track titles are not decoration: the commentary test matches on Main
    // and Director's COMMENTARY.
    static const QString path =
        ffmpeg(QStringLiteral("long.mkv"), {"-f",
                                            "lavfi",
                                            "-i",
                                            "testsrc2=size=640x360:rate=2:duration=660",
                                            "-f",
                                            "lavfi",
                                            "-i",
                                            "sine=frequency=440:duration=660",
                                            "-f",
                                            "lavfi",
                                            "-i",
                                            "sine=frequency=220:duration=660",
                                            "-map",
                                            "0:v",
                                            "-map",
                                            "1:a",
                                            "-map",
                                            "2:a",
                                            "-c:v",
                                            "libx264",
                                            "-preset",
                                            "ultrafast",
                                            "-pix_fmt",
                                            "yuv420p",
                                            "-g",
                                            "4",
                                            "-c:a",
                                            "aac",
                                            "-b:a",
                                            "32k",
                                            "-metadata:s:a:0",
                                            "title=Main",
                                            "-metadata:s:a:0",
                                            "language=eng",
                                            "-metadata:s:a:1",
                                            "title=Director's COMMENTARY",
                                            "-metadata:s:a:1",
                                            "language=eng"});
    return path;
}

// Draws the name in white on a plain 300 x 450 card and returns a file URL as text, not a path.
// The name is also the file name, so two posters with the same name would overwrite each other,
// and a name must be usable as a file name.
QString posterFile(const QString& name, QColor colour) {
    static QTemporaryDir dir;
    QImage image(300, 450, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(40);
    f.setBold(true);
    p.setFont(f);
    p.drawText(image.rect(), Qt::AlignCenter, name);
    // The painter has to let go of the image before it is saved.
    p.end();
    const QString path = dir.path() + QLatin1Char('/') + name + QStringLiteral(".png");
    image.save(path);
    return QUrl::fromLocalFile(path).toString();
}

// The environment variable VANTILE_SHOTS overrides the folder compiled in under the same name;
// unset or empty, the compiled-in one is used. A name used twice replaces the earlier picture.
void keepPicture(const QImage& image, const QString& name) {
    QDir().mkpath(QStringLiteral(VANTILE_SHOTS));
    const QByteArray dir = qgetenv("VANTILE_SHOTS");
    const QString folder = dir.isEmpty() ? QStringLiteral(VANTILE_SHOTS) : QString::fromLocal8Bit(dir);
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name);
}

class OverlayViewTest : public StoreTest {
protected:
    // Runs once before the first test of the suite, while SetUp runs before each one.
    static void SetUpTestSuite() { preparePlayback(); }

    // Declared before the controller on purpose: members are destroyed in reverse order, so the
    // controller, which was given a bare pointer to this store, goes first.
    std::unique_ptr<LibraryStore> store;
    PlayerWindowController players;

    void SetUp() override {
        StoreTest::SetUp();
        ChromeState::setLaunchArgumentsForTesting({QStringLiteral("vantile")});
        LibraryDocument d;
        MediaEntry lantern = show(QStringLiteral("show:lantern"), {});
        // Six episodes are listed, but only 1 to 4 get a file. The four files share one clip on
        // disk and differ in file name and episode number, so one encode serves them all.
        for (int n = 1; n <= 6; ++n) {
            EpisodeInfo e = episode(1, n);
            e.title =
                QStringList{"The Marsh Light", "Keepers", "Low Tide", "The Ferryman", "Fog Bell", "Home"}.at(
                    n - 1);
            lantern.episodes.append(e);
            if (n <= 4) {
                MediaFileRef f;
                f.path = longClip();
                f.filename = QStringLiteral("lantern s1e%1.mkv").arg(n);
                f.season = 1;
                f.episode = n;
                lantern.files.append(f);
            }
        }
        lantern.title = QStringLiteral("Lantern");
        lantern.overview = QStringLiteral("A lighthouse keeper on a drowned coast.");
        // Index 1 is episode 2, the one the episode tests play; its long overview gives the panel
        // text to wrap.
        lantern.episodes[1].overview = QStringLiteral(
            "Mara takes over the lamp for the winter and finds the logbook of the last keeper, whose final "
            "entries describe a light out on the water that answers the lighthouse beam.");
        lantern.genres = {QStringLiteral("Drama"), QStringLiteral("Mystery")};
        lantern.runtime = QStringLiteral("48 min");
        lantern.rating = 8.25;
        lantern.poster = posterFile(QStringLiteral("Lantern"), QColor(0x23, 0x4e, 0x70));
        MediaEntry ember = movie(QStringLiteral("movie:ember"));
        ember.title = QStringLiteral("Ember");
        ember.genres = {QStringLiteral("Drama")};
        ember.year = QStringLiteral("2001");
        ember.files.first().path = longClip();
        QList<MediaEntry> films{ember};
        // Three more films that share the genre Drama with Ember, the film being played; the
        // suggestions test expects exactly these three picks. Their years cover a full date, a
        // bare year and none.
        const struct {
            const char* id;
            const char* title;
            const char* year;
            const char* genre;
            QColor colour;
        } picks[] = {{"movie:ash", "Ash Meadow", "1999-05-01", "Drama", QColor(0x7a, 0x3b, 0x2e)},
                     {"movie:cinder", "Cinder", "2004", "Drama", QColor(0x2e, 0x5a, 0x3b)},
                     {"movie:smoke", "Smoke Signals", "", "Drama", QColor(0x55, 0x4a, 0x7a)}};
        for (const auto& p : picks) {
            MediaEntry m = movie(QString::fromLatin1(p.id));
            m.title = QString::fromLatin1(p.title);
            // An empty year leaves the entry with whatever movie() gave it.
            if (*p.year) m.year = QString::fromLatin1(p.year);
            m.genres = {QString::fromLatin1(p.genre)};
            m.poster = posterFile(m.title, p.colour);
            films.append(m);
        }
        d.entries = QList<MediaEntry>{lantern} + films;
        // The library has to be on disk before started() brings up the store that is to hold it,
        // and the store has to exist before the controller is given it.
        putJson(Persistence::libraryFile, d);
        store = started();
        store->setAutoplayNext(true);
        players.setStore(store.get());
    }
    void TearDown() override {
        // The player is closed first and the event loop gets 100 ms to finish what the close set
        // going, all before the base class tears down. The store member is still alive at this
        // point.
        players.finishClose(false);
        spinFor(100);
        ChromeState::setLaunchArgumentsForTesting({});
        StoreTest::TearDown();
    }

    // Without an id the clip plays as a loose file with no library entry behind it. Season and
    // number matter for an episode only, so films leave them out.
    void play(const QString& file, const QString& title, const QString& subtitle, std::optional<QString> id,
              std::optional<qint64> season = std::nullopt, std::optional<qint64> number = std::nullopt) {
        PlayRequest r;
        r.url = QUrl::fromLocalFile(file);
        r.title = title;
        r.subtitle = subtitle;
        r.entryID = std::move(id);
        r.season = season;
        r.episode = number;
        players.play(std::move(r));
    }
    // The engine may not exist yet right after play(), so the pointer is tested first on every
    // pass. Asking for a position as well as the Playing phase makes sure that time is really
    // moving. Gives up after 20 s and returns false.
    bool waitForPlaying(double at = 0.3) {
        return spinUntil(
            [&] {
                return players.vlc() && players.vlc()->phaseKind() == Phase::Playing &&
                       players.vlc()->timePosition() >= at;
            },
            20000);
    }
    // Searches the window's QObject children by object name at any depth, and gives null when
    // there is no window or no match. Items made by a repeater are not reached this way; the menu
    // tests walk the item tree for those.
    template <class T = QQuickItem> T* find(const char* name) {
        return players.window() ? players.window()->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    // The state object of an overlay, by the overlay's name.
    template <class T> T* state(const char* item) {
        QQuickItem* i = find(item);
        if (!i) return nullptr;
        const char* property = qstrcmp(item, "transport") == 0 ? "transportState" : "chromeState";
        return qvariant_cast<T*>(i->property(property));
    }
    // Lets animations and the video run for the given time before the picture is taken. Where the
    // bars should be in it, wake them just before and keep the wait under the 3 s after which they
    // hide.
    QImage grab(int settleMs = 700) {
        spinFor(settleMs);
        return players.window()->grabWindow();
    }
    // Accepts a position within 2 s of the target, since playback goes on while the wait runs. A
    // failed ASSERT leaves only this helper, not the test that called it.
    void seekAndWait(double to) {
        players.vlc()->seek(to);
        ASSERT_TRUE(spinUntil(
            [&] {
                return std::abs(players.vlc()->timePosition() - to) < 2 &&
                       players.vlc()->phaseKind() == Phase::Playing;
            },
            20000));
    }
    // The panel item appears some time after the flag is set, so its state can be read only once
    // the item is found. As in seekAndWait, a failure here returns to the test, where panel() may
    // then be null.
    void openPanel(const QString& tab) {
        ChromeState* chrome = state<ChromeState>("playerChrome");
        ASSERT_NE(chrome, nullptr);
        chrome->setInfoShown(true);
        ASSERT_TRUE(spinUntil([&] { return find("infoPanel") != nullptr; }, 5000));
        auto* info = qvariant_cast<InfoPanelState*>(find("infoPanel")->property("info"));
        ASSERT_NE(info, nullptr);
        info->setTab(tab);
    }
    InfoPanelState* panel() {
        QQuickItem* p = find("infoPanel");
        return p ? qvariant_cast<InfoPanelState*>(p->property("info")) : nullptr;
    }
};

} // namespace

// The panel's commentary rows switch the engine's audio track, and its check mark follows.
TEST_F(OverlayViewTest, CommentaryChoiceSwitchesTheAudioTrack) {
    play(longClip(), QStringLiteral("Lantern"), QStringLiteral("S1 E2 · Keepers"),
         QStringLiteral("show:lantern"), 1, 2);
    ASSERT_TRUE(waitForPlaying());
    openPanel(QStringLiteral("Commentary"));
    InfoPanelState* info = panel();
    ASSERT_NE(info, nullptr);
    // Two rows from two audio tracks: the first row stands for the main audio, and only the track
    // titled as commentary gets a row of its own.
    ASSERT_TRUE(spinUntil([&] { return info->commentaryRows().size() == 2; }, 10000))
        << info->commentaryNotice().toStdString();
    // The engine names a track by its title and language.
    auto selectedAudio = [&] {
        // Keeps the part before the first separator, so a name such as "Main · x" yields "Main".
        // With no track selected the result is an empty string, which matches neither title and
        // keeps the waits below going.
        for (const auto& t : players.vlc()->tracks(QStringLiteral("audio")))
            if (t.selected) return t.name.section(QStringLiteral(" · "), 0, 0);
        return QString();
    };
    auto rowSelected = [&](int i) { return info->commentaryRows().at(i).toMap().value("selected").toBool(); };
    EXPECT_EQ(info->commentaryRows().at(0).toMap().value("label").toString(),
              QStringLiteral("Off — main audio"));
    EXPECT_TRUE(info->commentaryRows().at(1).toMap().value("label").toString().startsWith(
        QStringLiteral("Director's COMMENTARY")));
    ASSERT_TRUE(spinUntil([&] { return selectedAudio() == QLatin1String("Main"); }, 10000))
        << selectedAudio().toStdString();
    EXPECT_TRUE(rowSelected(0));

    // The refresh count must go up by one within the call itself, whereas the engine's switch and
    // the row's check mark may come later and are waited for.
    const int refresh = info->trackRefresh();
    info->chooseCommentary(info->commentaryRows().at(1).toMap().value("id").toString());
    EXPECT_EQ(info->trackRefresh(), refresh + 1);
    ASSERT_TRUE(spinUntil([&] { return selectedAudio() == QLatin1String("Director's COMMENTARY"); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return rowSelected(1) && !rowSelected(0); }, 5000));
    keepPicture(grab(), QStringLiteral("player-info-commentary.png"));

    // The way back goes through its own call and not through the id of the first row.
    info->chooseMainAudio();
    ASSERT_TRUE(spinUntil([&] { return selectedAudio() == QLatin1String("Main"); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return rowSelected(0) && !rowSelected(1); }, 5000));
}

// Pictures: the bar, the chrome and the panel's tabs over a playing episode, the up-next card
// in its last minute, at the window's size and at 1920 x 1080.
TEST_F(OverlayViewTest, EpisodePictures) {
    play(longClip(), QStringLiteral("Lantern"), QStringLiteral("S1 E2 · Keepers"),
         QStringLiteral("show:lantern"), 1, 2);
    ASSERT_TRUE(waitForPlaying());
    ASSERT_NE(find("transport"), nullptr);
    ASSERT_NE(find("playerChrome"), nullptr);
    seekAndWait(130);
    auto* transport = state<TransportState>("transport");
    ASSERT_NE(transport, nullptr);
    transport->wake();
    state<ChromeState>("playerChrome")->wake();
    // 900 ms is enough for the bars to fade in and well short of the 3 s after which they would
    // hide, so they are still up for the check that follows.
    QImage shot = grab(900);
    keepPicture(shot, QStringLiteral("player-transport-chrome.png"));
    EXPECT_TRUE(transport->visible());
    // The clip's 660 s read as 11 minutes.
    EXPECT_EQ(transport->totalText(), QStringLiteral("11:00"));

    openPanel(QStringLiteral("Info"));
    keepPicture(grab(), QStringLiteral("player-info.png"));
    panel()->setTab(QStringLiteral("Up Next"));
    keepPicture(grab(), QStringLiteral("player-info-upnext.png"));
    EXPECT_EQ(panel()->upNextRows().size(), 4);
    // The panel is closed again so that it does not cover the up-next card in the next pictures.
    state<ChromeState>("playerChrome")->setInfoShown(false);

    // The last minute: 45 s left shows the card with its ring half full.
    seekAndWait(615);
    auto* upNext = players.window()->findChild<UpNextState*>(QStringLiteral("upNextState"));
    ASSERT_NE(upNext, nullptr);
    ASSERT_TRUE(spinUntil([&] { return upNext->cardShown(); }, 5000));
    transport->wake();
    keepPicture(grab(), QStringLiteral("player-upnext.png"));
    EXPECT_EQ(upNext->cardLabel(), QStringLiteral("Playing Next"));

    players.window()->resize(1920, 1080);
    transport->wake();
    state<ChromeState>("playerChrome")->wake();
    keepPicture(grab(900), QStringLiteral("player-upnext-1920.png"));
}

// The overlays' clock runs by hand while the window and its video run for real.
struct ManualOverlayTime {
    // The clock is one shared object, so the destructor must hand it back to real time even when
    // an ASSERT ends the test early; left manual, it would stand still for the tests after it.
    ManualOverlayTime() { OverlayClock::shared().setManual(true); }
    ~ManualOverlayTime() { OverlayClock::shared().setManual(false); }
};

// The transport bar and the chrome hide 3 s after the pointer's last movement, however many
// frames the video draws under the resting pointer; a move or a drag with the left button wakes
// them, and they hide again 3 s later.
TEST_F(OverlayViewTest, BarsHideUnderAPointerAtRest) {
    ManualOverlayTime manual;
    play(Clips::get().main, QStringLiteral("Test Card"), QString(), std::nullopt);
    ASSERT_TRUE(waitForPlaying(0.2));
    QQuickWindow* window = players.window();
    auto* transport = state<TransportState>("transport");
    auto* chrome = state<ChromeState>("playerChrome");
    ASSERT_TRUE(transport && chrome);
    int frames = 0;
    // Swaps are reported from the render thread; the count goes with the test.
    QObject counting;
    // The object given as context lives in the test's thread, so each swap is queued to it and the
    // plain counter is touched by one thread only. It is declared after the counter and destroyed
    // before it, which ends the connection while the counter still exists.
    QObject::connect(window, &QQuickWindow::frameSwapped, &counting, [&] { ++frames; });
    // Half seconds pass with frames of the playing video drawn in each.
    const auto rest = [&](int halfSeconds) {
        // Each step first waits for three new frames and only then moves the clock by 500 ms. If
        // redraws under a still pointer counted as movement, they would wake the bars here and the
        // checks below would fail.
        for (int i = 0; i < halfSeconds; ++i) {
            const int target = frames + 3;
            ASSERT_TRUE(spinUntil([&] { return frames >= target; }, 20000)) << "the video stopped drawing";
            OverlayClock::shared().advance(500ms);
        }
    };
    // Well above the bottom of the window, where the transport would stay up.
    const QPoint at(640, 240);
    const struct {
        const char* name;
        std::function<void()> wake;
    } wakes[] = {
        {"a move", [&] { QTest::mouseMove(window, at); }},
        {"another move", [&] { QTest::mouseMove(window, at + QPoint(30, 10)); }},
        {"a drag",
         [&] {
             // The press lands where the previous row left the pointer, and the move back to the
             // first point is made with the button held. Each row ends somewhere other than the
             // one before, so each is a real movement.
             QTest::mousePress(window, Qt::LeftButton, {}, at + QPoint(30, 10));
             QTest::mouseMove(window, at);
             QTest::mouseRelease(window, Qt::LeftButton, {}, at);
         }},
    };
    for (const auto& w : wakes) {
        SCOPED_TRACE(w.name);
        w.wake();
        EXPECT_TRUE(transport->visible());
        EXPECT_TRUE(chrome->visible());
        // Five steps make 2.5 s, just short of the limit; one more makes 3 s and the bars must be
        // gone. Four further steps, to 5 s, show that they stay gone.
        rest(5);
        EXPECT_TRUE(transport->visible()) << "2.5 s after the movement";
        EXPECT_TRUE(chrome->visible()) << "2.5 s after the movement";
        rest(1);
        EXPECT_FALSE(transport->visible()) << "3 s after the movement";
        EXPECT_FALSE(chrome->visible()) << "3 s after the movement";
        rest(4);
        EXPECT_FALSE(transport->visible()) << "the resting pointer keeps it hidden";
        EXPECT_FALSE(chrome->visible()) << "the resting pointer keeps it hidden";
        // A clip that had ended would draw no more frames and prove nothing about a playing video.
        ASSERT_EQ(players.vlc()->phaseKind(), Phase::Playing);
    }
}

// A click on the scrub bar seeks to the place clicked: the bar is tall enough to take it.
TEST_F(OverlayViewTest, AClickOnTheScrubBarSeeksThere) {
    play(longClip(), QStringLiteral("Lantern"), QString(), std::nullopt);
    ASSERT_TRUE(waitForPlaying(0.2));
    QQuickWindow* window = players.window();
    QQuickItem* slider = find("scrubSlider");
    ASSERT_NE(slider, nullptr);
    EXPECT_GE(slider->height(), 14) << "the handle's height at least";
    // The slider's range follows the clip's length, which may be known only some time after
    // playback starts; a click before that would map to the wrong time.
    ASSERT_TRUE(spinUntil([&] { return std::abs(slider->property("to").toDouble() - 660) < 1; }, 20000));
    // Worked out afresh on each call, because the bar may still be moving into place.
    const auto target = [&] {
        return slider->mapToScene(QPointF(slider->width() * 0.75, slider->height() / 2)).toPoint();
    };
    QTest::mouseMove(window, target() - QPoint(0, 40));
    QTest::mouseMove(window, target());
    // The bar has come up and stands still.
    QPoint at;
    // Two readings 300 ms apart must agree, with the slider visible and practically opaque. The
    // last reading is kept in at, and that is where the click goes.
    ASSERT_TRUE(spinUntil(
        [&] {
            const QPoint before = target();
            spinFor(300);
            at = target();
            return at == before && slider->isVisible() && slider->opacity() > 0.99;
        },
        20000));
    QTest::mouseMove(window, at);
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    // Three quarters of 660 s is 495 s, so any position between 465 and 525 s passes. The margin
    // leaves room for playback going on and for how the slider maps its width to values.
    EXPECT_TRUE(spinUntil([&] { return std::abs(players.vlc()->timePosition() - 0.75 * 660) < 30; }, 20000))
        << "at " << players.vlc()->timePosition() << ", the bar at " << slider->property("value").toDouble();
}

// The help of a control under the pointer goes away when the control opens its menu, and stays
// away while the menu is open.
TEST_F(OverlayViewTest, TransportHelpMakesWayForItsMenu) {
    // Nothing advances the clock in this test, so the bar cannot time out while the help and the
    // menu are waited for.
    ManualOverlayTime manual;
    play(Clips::get().main, QStringLiteral("Test Card"), QString(), std::nullopt);
    ASSERT_TRUE(waitForPlaying(0.2));
    QQuickWindow* window = players.window();
    // The pill's slots are a repeater's: in the item tree, not among the window's children.
    const std::function<QQuickItem*(QQuickItem*)> slotIn = [&](QQuickItem* item) -> QQuickItem* {
        if (item->objectName() == QLatin1String("slot1")) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = slotIn(child)) return found;
        return nullptr;
    };
    QQuickItem* slot = slotIn(window->contentItem());
    ASSERT_NE(slot, nullptr);
    QObject* help = nullptr;
    for (QQuickItem* child : slot->childItems())
        if (child->objectName() == QLatin1String("helpTip")) help = child;
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->property("text").toString(), QStringLiteral("Audio track"));
    const QPoint centre = slot->mapToScene(QPointF(slot->width() / 2, slot->height() / 2)).toPoint();
    // Starts 60 pixels above and then moves on to the slot, so that the pointer enters it.
    QTest::mouseMove(window, centre - QPoint(0, 60));
    QTest::mouseMove(window, centre);
    ASSERT_TRUE(spinUntil([&] { return help->property("shown").toBool(); }, 10000));
    keepPicture(grab(300), QStringLiteral("player-transport-help.png"));

    QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    const auto menuOpen = [&] {
        // The menu is recognised by its class name and its opened property, as its C++ type is not
        // part of Qt's public headers.
        for (QObject* o : window->findChildren<QObject*>())
            if (o->inherits("QQuickMenu") && o->property("opened").toBool()) return true;
        return false;
    };
    ASSERT_TRUE(spinUntil(menuOpen, 10000));
    // A small move inside the slot gives the help a fresh reason to show while the menu is open.
    QTest::mouseMove(window, centre + QPoint(3, 2));
    spinFor(1200); // longer than the help's delay
    EXPECT_FALSE(help->property("shown").toBool()) << "over the open menu";
    keepPicture(grab(0), QStringLiteral("player-transport-menu.png"));
}

// The crop slot's menu lists the engine's modes by their labels, checks the current one, and a
// choice sets the engine's mode.
TEST_F(OverlayViewTest, TheCropMenuListsTheModesAndSetsOne) {
    ManualOverlayTime manual;
    play(Clips::get().main, QStringLiteral("Test Card"), QString(), std::nullopt);
    ASSERT_TRUE(waitForPlaying(0.2));
    // Set before the menu opens, so the entry that should be checked is known.
    players.vlc()->setCrop(PlaybackController::CropMode::Fill);
    QQuickWindow* window = players.window();
    const std::function<QQuickItem*(QQuickItem*)> slotIn = [&](QQuickItem* item) -> QQuickItem* {
        if (item->objectName() == QLatin1String("slot3")) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = slotIn(child)) return found;
        return nullptr;
    };
    QQuickItem* slot = slotIn(window->contentItem());
    ASSERT_NE(slot, nullptr);
    const QPoint centre = slot->mapToScene(QPointF(slot->width() / 2, slot->height() / 2)).toPoint();
    QTest::mouseMove(window, centre);
    QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    const auto openMenu = [&]() -> QObject* {
        for (QObject* o : window->findChildren<QObject*>())
            if (o->inherits("QQuickMenu") && o->property("opened").toBool()) return o;
        return nullptr;
    };
    ASSERT_TRUE(spinUntil([&] { return openMenu() != nullptr; }, 10000));
    QObject* menu = openMenu();
    const QVariantList entries = menu->property("entries").toList();
    QStringList names;
    // Collected as a list so that a second checked entry would fail the comparison as well as a
    // missing one.
    QStringList checked;
    for (const QVariant& entry : entries) {
        const QVariantMap map = entry.toMap();
        names.append(map.value("name").toString());
        if (map.value("selected").toBool()) checked.append(map.value("name").toString());
    }
    EXPECT_EQ(names, (QStringList{"Fit", "Fill (crop to window)", "Zoom to 4:3", "Force 4:3", "Force 16:9",
                                  "Force 2.35:1"}));
    EXPECT_EQ(checked, QStringList{"Fill (crop to window)"});
    keepPicture(grab(300), QStringLiteral("player-transport-crop-menu.png"));
    // Emits the menu's own signal with the id of entry 4, Force 16:9, in place of a click on the
    // row. The engine's mode is read straight afterwards, so the choice has to take effect within
    // the call.
    ASSERT_TRUE(QMetaObject::invokeMethod(menu, "chosen",
                                          Q_ARG(QString, entries.at(4).toMap().value("id").toString())));
    EXPECT_EQ(players.vlc()->crop(), PlaybackController::CropMode::Force169);
}

// The information panel is at most 900 wide, centred under the bar between insets of 18; a film's
// headline is its title. Pictures of the chrome and the panel at two sizes, dark and light (the
// player draws the same in both).
TEST_F(OverlayViewTest, ChromeAndPanelPictures) {
    play(longClip(), QStringLiteral("Ember"), QStringLiteral("2001"), QStringLiteral("movie:ember"));
    ASSERT_TRUE(waitForPlaying());
    seekAndWait(130);
    openPanel(QStringLiteral("Info"));
    QQuickItem* panelItem = find("infoPanel");
    ASSERT_NE(panelItem, nullptr);
    EXPECT_EQ(panel()->headline(), QStringLiteral("Ember"));
    // The expected width is the smaller of 900 and the window's width less two insets: 1280 - 36
    // is 1244, so 900 holds, while 480 - 36 gives 444. Centring then puts the left edge at 190,
    // 510 and 18.
    const struct {
        QSize size;
        const char* suffix;
        qreal width;
    } sizes[] = {{{1280, 800}, "", 900}, {{1920, 1080}, "-1920", 900}, {{480, 270}, "-mini", 444}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.size.width());
        players.window()->resize(c.size);
        // A resize takes effect through the window system, so the layout is measured only once the
        // content item has the new width.
        ASSERT_TRUE(
            spinUntil([&] { return players.window()->contentItem()->width() == c.size.width(); }, 5000));
        EXPECT_EQ(panelItem->width(), c.width);
        EXPECT_NEAR(panelItem->mapToScene(QPointF(0, 0)).x(), (c.size.width() - c.width) / 2, 0.5);
        if (*c.suffix == 'm') continue;
        for (const bool dark : {true, false}) {
            Theme::instance()->setDark(dark);
            state<TransportState>("transport")->wake();
            state<ChromeState>("playerChrome")->wake();
            keepPicture(grab(900),
                        QStringLiteral("player-info-film-%1%2.png").arg(dark ? "dark" : "light", c.suffix));
        }
    }
    // The theme is shared by the whole process, so it is put back to light for the tests that
    // follow.
    Theme::instance()->setDark(false);
}

// At 400 s of 660 there are 260 s left, far from the last minute in which an episode's card shows.
// The picks must be ready as soon as the seek is done, while their appearance on screen is waited
// for.
TEST_F(OverlayViewTest, FilmSuggestionPictures) {
    play(longClip(), QStringLiteral("Ember"), QString(), QStringLiteral("movie:ember"));
    ASSERT_TRUE(waitForPlaying());
    seekAndWait(400);
    auto* upNext = players.window()->findChild<UpNextState*>(QStringLiteral("upNextState"));
    ASSERT_NE(upNext, nullptr);
    EXPECT_EQ(upNext->picks().size(), 3);
    ASSERT_TRUE(spinUntil([&] { return upNext->suggestionsShown(); }, 5000));
    keepPicture(grab(1500), QStringLiteral("player-suggestions.png"));
}

// The engine gets 60 s to give up on the broken clip, longer than the waits for playback. Only the
// fixed start of the message is checked, as the reason after the dash may vary.
TEST_F(OverlayViewTest, FailurePicture) {
    play(Clips::get().broken, QStringLiteral("Broken Tape"), QString(), std::nullopt);
    ASSERT_TRUE(
        spinUntil([&] { return players.vlc() && players.vlc()->phaseKind() == Phase::Failed; }, 60000));
    QQuickItem* overlay = find("loadingOverlay");
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->property("status").toString().startsWith(QStringLiteral("Couldn't play this — ")));
    keepPicture(grab(900), QStringLiteral("player-failure.png"));
}
