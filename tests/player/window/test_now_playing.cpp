// Now Playing on the test's session bus, read and driven by a second connection as a desktop's
// media controls would, over a playback whose state the tests set.
#include "player/NowPlaying.h"

#include "BusTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMetaType>

namespace {

using Activity = NowPlayingSource::Activity;

const QString service = NowPlaying::serviceName;
const QString path = NowPlaying::objectPath;
// The fixture's property() and command() address this interface. Identity belongs to the root
// interface, org.mpris.MediaPlayer2, and is read with an explicit call.
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Stands in for the player. togglePause() only counts and leaves the state alone, so a test sees
// how often it was asked without the state moving under it, whereas seek() really moves the
// position.
class FakePlayback : public NowPlayingSource {
public:
    State current;
    int toggles = 0;
    QList<double> seeks;

    State state() const override { return current; }
    void togglePause() override { ++toggles; }
    // The new position is stored before changed() is emitted, because a directly connected
    // listener reads state() during the signal.
    void seek(double seconds) override {
        seeks.append(seconds);
        current.position = seconds;
        Q_EMIT changed();
    }
    // Emits even when the values are the same as before. Tests use that to show that an update
    // without news is not announced.
    void set(Activity activity, bool paused, double position = 0, double total = 0) {
        current = {activity, paused, position, total};
        Q_EMIT changed();
    }
};

// A map nested in a D-Bus variant arrives as a QDBusArgument still to be unpacked, and toMap() on
// that would give an empty map. Values that are already plain maps take the last line.
QVariantMap readMap(const QVariant& value) {
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        QVariantMap map;
        qvariant_cast<QDBusArgument>(value) >> map;
        return map;
    }
    return value.toMap();
}

class NowPlayingTest : public ::testing::Test {
protected:
    BusPeer controls{QStringLiteral("media-controls")};
    // NowPlaying receives a pointer to this. As a fixture member it outlives the NowPlaying
    // objects, which are locals of the tests.
    FakePlayback playback;

    QVariant property(const QString& name) { return controls.property(service, path, playerInterface, name); }
    QVariantMap metadata() { return readMap(property(QStringLiteral("Metadata"))); }
    QDBusMessage command(const QString& method, const QList<QVariant>& args = {}) {
        return controls.call(service, path, playerInterface, method, args);
    }
};

TEST_F(NowPlayingTest, PublishesTitleSubtitleLengthAndArtwork) {
    // The state is set before NowPlaying exists, so it must be read at construction and not only
    // on changed().
    playback.set(Activity::Playing, false, 12.5, 1800);
    NowPlaying now(&playback, QStringLiteral("Arrival"), QStringLiteral("S1 E2 · The Pilot"),
                   QUrl(QStringLiteral("https://image.example/poster.jpg")));
    ASSERT_TRUE(now.published());

    EXPECT_EQ(controls.property(service, path, QStringLiteral("org.mpris.MediaPlayer2"),
                                QStringLiteral("Identity")),
              QStringLiteral("Vantile"));
    const QVariantMap data = metadata();
    EXPECT_EQ(data.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Arrival"));
    EXPECT_EQ(data.value(QStringLiteral("xesam:artist")).toStringList(),
              QStringList{QStringLiteral("S1 E2 · The Pilot")});
    // MPRIS counts in microseconds: 1800 s becomes 1800000000, and the position of 12.5 s below
    // becomes 12500000.
    EXPECT_EQ(data.value(QStringLiteral("mpris:length")).toLongLong(), 1800000000LL);
    EXPECT_EQ(data.value(QStringLiteral("mpris:artUrl")).toString(),
              QStringLiteral("https://image.example/poster.jpg"));
    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(data.value(QStringLiteral("mpris:trackid"))).path(),
              now.trackId());
    EXPECT_EQ(property(QStringLiteral("Position")).toLongLong(), 12500000LL);
    EXPECT_EQ(property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    EXPECT_EQ(property(QStringLiteral("Rate")).toDouble(), 1.0);
}

// The playback is left in its default state. Keys without a value must be absent, not present with
// an empty text or a zero, since controls would show those as real.
TEST_F(NowPlayingTest, LeavesOutAnEmptySubtitleAndAnUnknownLength) {
    NowPlaying now(&playback, QStringLiteral("Clip"), QString());
    const QVariantMap data = metadata();
    EXPECT_EQ(data.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Clip"));
    EXPECT_FALSE(data.contains(QStringLiteral("xesam:artist")));
    EXPECT_FALSE(data.contains(QStringLiteral("mpris:length")));
    EXPECT_FALSE(data.contains(QStringLiteral("mpris:artUrl")));
}

// Only "not paused and playing" is playing; idle and failed are stopped; the rate never moves.
TEST_F(NowPlayingTest, StatusFollowsPhaseAndPause) {
    struct Case {
        Activity activity;
        bool paused;
        const char* status;
        bool awake;
    };
    // Pause matters only while the activity is Playing; Failed stays "Stopped" with or without it.
    // Opening and Buffering read as "Paused" although paused is false, and Playing without pause
    // is the one case that keeps the display awake.
    const Case cases[] = {
        {Activity::Idle, false, "Stopped", false},     {Activity::Opening, false, "Paused", false},
        {Activity::Playing, false, "Playing", true},   {Activity::Playing, true, "Paused", false},
        {Activity::Buffering, false, "Paused", false}, {Activity::Failed, false, "Stopped", false},
        {Activity::Failed, true, "Stopped", false},
    };
    NowPlaying now(&playback, QStringLiteral("Clip"), QString());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.activity) << " paused " << c.paused);
        playback.set(c.activity, c.paused, 5, 60);
        // Gives work queued by the change a chance to run before the properties are read over the
        // bus.
        spinFor(20);
        EXPECT_EQ(property(QStringLiteral("PlaybackStatus")).toString(), QLatin1String(c.status));
        EXPECT_EQ(property(QStringLiteral("Rate")).toDouble(), 1.0);
        EXPECT_EQ(now.displayKeptAwake(), c.awake);
    }
    // A failed playback still shows its title until stopped.
    EXPECT_EQ(metadata().value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Clip"));
}

// Play toggles unless the video is already playing, so it also toggles during Opening and
// Buffering. Pause toggles only while playing, PlayPause does so in each listed state, and Stop
// acts like Pause here: it toggles a playing video and leaves a paused one alone.
TEST_F(NowPlayingTest, PlayAndPauseToggleOnlyWhenTheyChangeSomething) {
    struct Case {
        Activity activity;
        bool paused;
        const char* method;
        int toggles;
    };
    const Case cases[] = {
        {Activity::Playing, false, "Play", 0},      {Activity::Playing, true, "Play", 1},
        {Activity::Opening, false, "Play", 1},      {Activity::Buffering, false, "Play", 1},
        {Activity::Playing, true, "Pause", 0},      {Activity::Playing, false, "Pause", 1},
        {Activity::Playing, false, "PlayPause", 1}, {Activity::Playing, true, "PlayPause", 1},
        {Activity::Opening, false, "PlayPause", 1}, {Activity::Playing, false, "Stop", 1},
        {Activity::Playing, true, "Stop", 0},
    };
    NowPlaying now(&playback, QStringLiteral("Clip"), QString());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.method << " on " << int(c.activity) << " paused " << c.paused);
        playback.set(c.activity, c.paused);
        // One playback serves all the cases, so the count starts again for each.
        playback.toggles = 0;
        // command() waits for the reply, so the toggle has been counted by the time the number is
        // compared.
        const QDBusMessage reply = command(QLatin1String(c.method));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        EXPECT_EQ(playback.toggles, c.toggles);
    }
}

// The offsets add up from the current position. 4 s - 10 s would be -6 and is held at 0; the fake
// then stands at 0, so +25 s lands on 25. Had the first seek not moved it, the second would give
// 29.
TEST_F(NowPlayingTest, SeekIsRelativeAndNeverBeforeTheStart) {
    playback.set(Activity::Playing, false, 4, 60);
    NowPlaying now(&playback, QStringLiteral("Clip"), QString());
    command(QStringLiteral("Seek"), {qlonglong(-10000000)});
    command(QStringLiteral("Seek"), {qlonglong(25000000)});
    EXPECT_EQ(playback.seeks, (QList<double>{0, 25}));
}

// Controls hear of a jump in position, from them or from the player itself, but not of playing on.
TEST_F(NowPlayingTest, AnnouncesJumpsAsSeeks) {
    playback.set(Activity::Playing, false, 4, 60);
    NowPlaying now(&playback, QStringLiteral("Clip"), QString());
    QList<qlonglong> seeked;
    // Jumps are recorded twice, from the Qt signal inside the process and from the bus signal a
    // desktop would receive, so a lost relay between the two shows up.
    QObject::connect(&now, &NowPlaying::seeked, [&](qlonglong at) { seeked.append(at); });
    BusSignalRecorder heard;
    ASSERT_TRUE(controls.bus().connect(service, path, playerInterface, QStringLiteral("Seeked"), &heard,
                                       SLOT(record(QDBusMessage))));
    spinFor(50);
    playback.set(Activity::Playing, false, 4.5, 60); // playing on
    spinFor(20);
    // Relative to the 4.5 s set above, so the announced place is 24.5 s, or 24500000.
    command(QStringLiteral("Seek"), {qlonglong(20000000)});
    spinFor(20);
    playback.set(Activity::Playing, false, 40, 60); // the player's own jump
    spinFor(20);
    // Pausing changes the status but not the position, so it must not count as a jump.
    playback.set(Activity::Playing, true, 40, 60);
    spinFor(20);
    playback.set(Activity::Playing, true, 40, 60); // standing still
    ASSERT_TRUE(spinUntil([&] { return heard.arguments.size() == 2; }, 5000));
    // Two signals have arrived; this extra time lets an unwanted third one appear before the
    // counts are compared.
    spinFor(100);
    EXPECT_EQ(seeked, (QList<qlonglong>{24500000, 40000000}));
    EXPECT_EQ(heard.arguments.size(), 2);
    EXPECT_EQ(heard.arguments.value(0).value(0).toLongLong(), 24500000);
}

// Only the first of the four calls may reach the player. The others name another track, lie before
// the start, or lie past the end (61 s of 60), and are ignored instead of being moved to the
// nearest valid place.
TEST_F(NowPlayingTest, SetPositionNeedsTheCurrentTrackAndAPlaceInside) {
    NowPlaying now(&playback, QStringLiteral("Clip"), QString());
    playback.set(Activity::Playing, false, 4, 60);
    const auto setPosition = [&](const QString& track, qlonglong at) {
        // Wrapped as an object path because D-Bus arguments are typed; a plain string would not
        // match the method's signature.
        command(QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusObjectPath(track)), at});
    };
    setPosition(now.trackId(), 30000000);
    setPosition(QStringLiteral("/org/vantile/track/elsewhere"), 20000000);
    setPosition(now.trackId(), -1);
    setPosition(now.trackId(), 61000000);
    EXPECT_EQ(playback.seeks, QList<double>{30});
}

TEST_F(NowPlayingTest, AnnouncesStatusChanges) {
    NowPlaying now(&playback, QStringLiteral("Clip"), QString());
    PropertiesRecorder recorder;
    ASSERT_TRUE(controls.bus().connect(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("PropertiesChanged"), &recorder,
                                       SLOT(record(QDBusMessage))));
    spinFor(50);
    // Both updates are made before the event loop runs, and together they may lead to only one
    // announcement.
    playback.set(Activity::Playing, false, 1, 60);
    playback.set(Activity::Playing, false, 2, 60); // position only: nothing to announce
    ASSERT_TRUE(spinUntil([&] { return !recorder.changes.isEmpty(); }, 5000));
    playback.set(Activity::Playing, true, 2, 60);
    ASSERT_TRUE(spinUntil([&] { return recorder.changes.size() >= 2; }, 5000));
    spinFor(100);
    // Fatal on mismatch, since the lines below index both entries. It also proves that the update
    // of the position alone was not announced.
    ASSERT_EQ(recorder.changes.size(), 2);
    EXPECT_EQ(recorder.changes[0].value(QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Playing"));
    // The length went from unknown to 60 s, so the metadata travels with this change. The pause
    // that follows leaves it as it was, so the second change must not carry it.
    EXPECT_EQ(readMap(recorder.changes[0].value(QStringLiteral("Metadata")))
                  .value(QStringLiteral("mpris:length"))
                  .toLongLong(),
              60000000LL);
    EXPECT_EQ(recorder.changes[1].value(QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Paused"));
    EXPECT_FALSE(recorder.changes[1].contains(QStringLiteral("Metadata")));
}

TEST_F(NowPlayingTest, StopLeavesTheBusForGood) {
    playback.set(Activity::Playing, false, 3, 60);
    NowPlaying now(&playback, QStringLiteral("Clip"), QString());
    ASSERT_TRUE(controls.hasOwner(service));
    now.stop();
    // A second stop() must be harmless.
    now.stop();
    EXPECT_FALSE(controls.hasOwner(service));
    EXPECT_FALSE(now.displayKeptAwake());
    // After stop() the object still exists and its source still reports changes, but neither these
    // nor a direct playPause() may have an effect.
    playback.set(Activity::Playing, true, 3, 60);
    now.playPause();
    EXPECT_EQ(playback.toggles, 0);

    // The next presentation takes the name again.
    NowPlaying next(&playback, QStringLiteral("Next"), QString());
    EXPECT_TRUE(next.published());
    EXPECT_EQ(metadata().value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Next"));
}

// The display stays awake while the video plays: taken on play, handed back on pause and stop.
TEST_F(NowPlayingTest, KeepsTheDisplayAwakeOnlyWhilePlaying) {
    // Declared before the saver so that it is destroyed after it: the saver's destructor still
    // uses this connection.
    BusPeer desktop(QStringLiteral("fake-desktop"));
    FakeScreenSaver saver(desktop);
    ASSERT_TRUE(saver.registered());
    playback.set(Activity::Opening, false);
    NowPlaying now(&playback, QStringLiteral("Clip"), QString());
    // Nothing is expected to happen while opening, so a fixed time is waited before checking that
    // no inhibit was asked for.
    spinFor(100);
    EXPECT_EQ(saver.inhibits, 0);

    playback.set(Activity::Playing, false, 1, 60);
    ASSERT_TRUE(spinUntil([&] { return saver.cookies.size() == 1; }, 5000));
    EXPECT_EQ(saver.held.value(0), QStringLiteral("Vantile|Playing video"));
    playback.set(Activity::Playing, true, 1, 60);
    ASSERT_TRUE(spinUntil([&] { return saver.cookies.isEmpty(); }, 5000));
    playback.set(Activity::Playing, false, 2, 60);
    ASSERT_TRUE(spinUntil([&] { return saver.cookies.size() == 1; }, 5000));
    // Resuming takes a new cookie instead of reusing the one handed back on pause.
    EXPECT_EQ(saver.inhibits, 2);
    // The playback still says Playing, so this release comes from stop() alone.
    now.stop();
    ASSERT_TRUE(spinUntil([&] { return saver.cookies.isEmpty(); }, 5000));
    EXPECT_EQ(saver.released.size(), 2);
}

} // namespace
