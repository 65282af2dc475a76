/*
 * Makes test videos with the ffmpeg program and runs a real window, video surface and playback
 * controller on them. The clip getters each fill a static struct on the first call and then return
 * paths into a static scratch folder, which lasts until the program ends. A harness opens a URL
 * with callbacks that write to its public counters and records each phase change, while its wait
 * methods check the controller until a state is reached or time runs out. The picture helpers
 * judge or save what the window drew.
 */
#include "PlaybackHarness.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QSGRendererInterface>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>

namespace {

// Blocks until ffmpeg is done. A failure marks the running test as failed but does not leave it,
// so the caller goes on to its next clip.
bool runFfmpeg(const QStringList& args) {
    QProcess ffmpeg;
    // With "-y" ffmpeg overwrites without a prompt nobody could answer; the log level keeps stderr
    // for the message below.
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    // The wait is also false when ffmpeg could not be started. The exit status is tested before
    // the code, which means nothing after a crash.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit ||
        ffmpeg.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg failed: " << ffmpeg.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// Builds a file of one cue. Times come in whole seconds and get their milliseconds here:
// "00:00:55" becomes "00:00:55,000".
QByteArray srt(const QString& text, const QString& from, const QString& to) {
    return QStringLiteral("1\n%1,000 --> %2,000\n%3\n\n").arg(from, to, text).toUtf8();
}

// Where the mp4's top-level "mdat" box starts (-1 when there is none).
qsizetype mdatOffset(const QByteArray& mp4) {
    // Hops from box to box: each starts with a big-endian 32-bit size, which counts the header
    // too, and a four-letter type. A box of size 32 at offset 0 puts the next header at 32.
    qsizetype at = 0;
    while (at + 8 <= mp4.size()) {
        // Through quint8 first, as a plain char may be signed and a byte such as 0x80 would smear
        // ones over the higher bits.
        const auto byte = [&](qsizetype i) { return quint64(quint8(mp4[at + i])); };
        quint64 size = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        if (mp4.mid(at + 4, 4) == "mdat") return at;
        // A size of 1 says that the real one follows the type as a 64-bit number.
        if (size == 1 && at + 16 <= mp4.size()) {
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = size << 8 | byte(i);
        }
        // No box is smaller than its own header. This also ends the walk at size 0, a box that
        // runs to the end of the file, where adding the size would loop forever.
        if (size < 8) return -1;
        at += qsizetype(size);
    }
    return -1;
}

} // namespace

const Clips& Clips::get() {
    static QTemporaryDir dir;
    static Clips clips;
    static bool made = false;
    if (made) return clips;
    // Set before the work, so a failed ffmpeg run is not repeated by each later test.
    made = true;
    const QString d = dir.path();
    writeFile(d + "/en.srt", srt("English caption", "00:00:00", "00:00:20"));
    writeFile(d + "/fr.srt", srt("Sous-titre", "00:00:00", "00:00:20"));
    writeFile(d + "/late.srt", srt("Late", "00:00:55", "00:01:00"));
    clips.main = d + "/main.mkv";
    // Inputs count from 0 in the order given: the picture, two tones, two subtitle files. The maps
    // keep that order, so stream 0 of each kind is English and stream 1 French. A key frame at
    // least every 25 frames means one per second.
    runFfmpeg({"-f",
               "lavfi",
               "-i",
               "testsrc=size=320x240:rate=25:duration=20",
               "-f",
               "lavfi",
               "-i",
               "sine=frequency=440:duration=20",
               "-f",
               "lavfi",
               "-i",
               "sine=frequency=660:duration=20",
               "-i",
               d + "/en.srt",
               "-i",
               d + "/fr.srt",
               "-map",
               "0:v",
               "-map",
               "1:a",
               "-map",
               "2:a",
               "-map",
               "3",
               "-map",
               "4",
               "-c:v",
               "libx264",
               "-preset",
               "ultrafast",
               "-pix_fmt",
               "yuv420p",
               "-g",
               "25",
               "-c:a",
               "aac",
               "-c:s",
               "srt",
               "-metadata:s:a:0",
               "language=eng",
               "-metadata:s:a:1",
               "language=fre",
               "-metadata:s:s:0",
               "language=eng",
               "-metadata:s:s:1",
               "language=fre",
               "-disposition:s:0",
               "0",
               "-disposition:s:1",
               "0",
               clips.main});
    clips.longSubtitle = d + "/longsub.mkv";
    // The early-end test streams this clip: picture and sound stop 57 s before the container does.
    runFfmpeg({"-f",
               "lavfi",
               "-i",
               "testsrc=size=320x240:rate=25:duration=3",
               "-f",
               "lavfi",
               "-i",
               "sine=frequency=440:duration=3",
               "-i",
               d + "/late.srt",
               "-map",
               "0:v",
               "-map",
               "1:a",
               "-map",
               "2",
               "-c:v",
               "libx264",
               "-preset",
               "ultrafast",
               "-pix_fmt",
               "yuv420p",
               "-g",
               "25",
               "-c:a",
               "aac",
               "-c:s",
               "srt",
               "-disposition:s:0",
               "0",
               clips.longSubtitle});
    clips.shortClip = d + "/short.mkv";
    runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3", "-f", "lavfi", "-i",
               "sine=frequency=440:duration=3", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
               "yuv420p", "-g", "25", "-c:a", "aac", clips.shortClip});
    clips.audioOnly = d + "/audio.m4a";
    runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:a", "aac", clips.audioOnly});
    clips.broken = d + "/broken.mkv";
    writeFile(clips.broken, QByteArray("this is not a video, only some words in a file\n").repeated(64));
    return clips;
}

const DamagedClips& DamagedClips::get() {
    static QTemporaryDir dir;
    static DamagedClips clips;
    static bool made = false;
    if (made) return clips;
    made = true;
    const QString d = dir.path();
    const QString film = d + "/film.mkv";
    // Small and slow, so two minutes encode quickly; a key frame each second leaves some even in a
    // short piece of the file.
    runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=120", "-f", "lavfi", "-i",
               "sine=frequency=440:duration=120:sample_rate=22050", "-c:v", "libx264", "-preset", "ultrafast",
               "-pix_fmt", "yuv420p", "-g", "10", "-c:a", "aac", film});
    const QByteArray filmBytes = readFile(film);
    clips.truncatedFilm = d + "/truncated.mkv";
    // A twentieth of the bytes is roughly 6 s of the 120 s.
    writeFile(clips.truncatedFilm, filmBytes.left(filmBytes.size() / 20));

    const QString mp4 = d + "/film.mp4";
    // By default ffmpeg writes the index after the data, where both cuts below would lose it;
    // faststart moves it to the front.
    runFfmpeg({"-f",       "lavfi",   "-i",        "testsrc=size=160x120:rate=10:duration=60",
               "-f",       "lavfi",   "-i",        "sine=frequency=440:duration=60:sample_rate=22050",
               "-c:v",     "libx264", "-preset",   "ultrafast",
               "-pix_fmt", "yuv420p", "-g",        "10",
               "-c:a",     "aac",     "-movflags", "+faststart",
               mp4});
    const QByteArray mp4Bytes = readFile(mp4);
    clips.truncatedMp4 = d + "/truncated.mp4";
    writeFile(clips.truncatedMp4, mp4Bytes.left(mp4Bytes.size() / 2));
    const qsizetype mdat = mdatOffset(mp4Bytes);
    // With the data starting in the first quarter, the cut at half keeps the whole index and falls
    // inside the data.
    if (mdat < 0 || mdat > mp4Bytes.size() / 4) ADD_FAILURE() << "the mp4's data does not follow its index";
    clips.brokenIndex = d + "/broken-index.mp4";
    // The box header takes 8 bytes, or 16 with a long size, so at most 8 bytes of data stay behind
    // an index that lists every sample.
    writeFile(clips.brokenIndex, mp4Bytes.left(mdat + 16));
    return clips;
}

const PictureClips& PictureClips::get() {
    static QTemporaryDir dir;
    static PictureClips clips;
    static bool made = false;
    if (made) return clips;
    made = true;
    const QString d = dir.path();
    clips.quadrants = d + "/quadrants.mkv";
    writeFile(d + "/caption.srt", srt("Caption at the bottom", "00:00:00", "00:00:10"));
    // The colours are made inside the filter graph and are no inputs, so the caption file is input
    // 0. Two 160x120 tiles side by side make a row, and two rows make 320x240.
    runFfmpeg({"-filter_complex",
               "color=c=0xe02020:s=160x120:r=25:d=10[tl];color=c=0x20c040:s=160x120:r=25:d=10[tr];"
               "color=c=0x2040e0:s=160x120:r=25:d=10[bl];color=c=0xf0e020:s=160x120:r=25:d=10[br];"
               "[tl][tr]hstack[top];[bl][br]hstack[bottom];[top][bottom]vstack,format=yuv420p[v]",
               "-i", d + "/caption.srt", "-map", "[v]", "-map", "0:s", "-c:v", "libx264", "-preset",
               "ultrafast", "-g", "25", "-c:s", "srt", "-disposition:s:0", "0", clips.quadrants});
    clips.still = d + "/still.mkv";
    // One frame is saved and then looped, so a shot taken at any time can be compared with the
    // same reference.
    runFfmpeg(
        {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-frames:v", "1", d + "/still-source.png"});
    runFfmpeg({"-loop", "1", "-framerate", "25", "-i", d + "/still-source.png", "-t", "10", "-c:v", "libx264",
               "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25", clips.still});
    clips.stillFrame = d + "/still-ffmpeg.png";
    // Decoded from the encoded clip and not taken from the source PNG, so that encoding losses are
    // on both sides of the comparison.
    runFfmpeg({"-i", clips.still, "-frames:v", "1", clips.stillFrame});
    return clips;
}

void preparePlayback() {
    // libmpv refuses to run under a numeric locale with another decimal sign, and Qt's application
    // object takes the locale from the environment on Unix.
    std::setlocale(LC_NUMERIC, "C");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    // A sound device that swallows the samples, so audio tracks play (and count as selected) on
    // a machine without a sound card.
    static QTemporaryDir alsa;
    // Written once per program; the static folder keeps the file in place for every later player.
    // The "!" replaces ALSA's default device instead of merging with it.
    static const bool configured = [] {
        const QString path = alsa.path() + QStringLiteral("/asound.conf");
        writeFile(path, "pcm.!default { type null }\nctl.!default { type hw card 0 }\n");
        return qputenv("ALSA_CONFIG_PATH", QFile::encodeName(path));
    }();
    Q_UNUSED(configured);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

PlayerHarness::PlayerHarness(QSize size) : m_controller(std::make_unique<PlaybackController>()) {
    preparePlayback();
    m_window.resize(size);
    m_window.setColor(Qt::black);
    // The window's content item is the parent, hence the plain pointer.
    m_surface = new VideoSurface(m_window.contentItem());
    m_surface->setSize(size);
    m_surface->setController(m_controller.get());
    // Connected before any open(), so the first phase of a load is recorded too.
    QObject::connect(m_controller.get(), &PlaybackController::phaseChanged, m_controller.get(),
                     [this] { phases.append(m_controller->phase()); });
    m_window.show();
}

PlayerHarness::~PlayerHarness() {
    m_controller->stop();
    // The renderer frees its render context on the next pass, then the engine goes.
    m_window.update();
    spinFor(50);
    // Members go in reverse order, the controller before the window with its surface, so the
    // surface has to let go of it here.
    m_surface->setController(nullptr);
}

void PlayerHarness::open(const QUrl& url, double startAt, double knownDuration,
                         PlaybackController::FallbackProvider fallback) {
    m_controller->open(
        url, startAt, knownDuration, std::move(fallback),
        [this](double position, double total) {
            ++progressCalls;
            lastProgressPosition = position;
            lastProgressTotal = total;
            // Kept apart from the last position, which drops again when playback jumps back.
            maxProgressPosition = std::max(maxProgressPosition, position);
        },
        [this] { ++finishedCalls; });
}

bool PlayerHarness::waitForPhase(PlaybackController::PhaseKind kind, int timeoutMs) {
    // Looks only at the current phase, so one that passes between two checks is missed here but is
    // still in `phases`.
    return spinUntil([&] { return m_controller->phaseKind() == kind; }, timeoutMs);
}

bool PlayerHarness::waitForPosition(double atLeast, int timeoutMs) {
    return spinUntil([&] { return m_controller->timePosition() >= atLeast; }, timeoutMs);
}

QImage PlayerHarness::grab() {
    // The image is in device pixels and can be larger than the window's size on a scaled display.
    return m_window.grabWindow();
}

void keepShot(const QImage& image, const QString& name) {
    const QByteArray dir = qgetenv("VANTILE_SHOTS");
    // The folder must exist already, as saving does not create it.
    if (!dir.isEmpty()) image.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
}

bool looksColourful(const QImage& image) {
    if (image.isNull()) return false;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int coloured = 0, total = 0;
    // Samples every fourth pixel both ways. At 320x240 that is 80 x 60 = 4800 samples, of which
    // more than 960 must be coloured.
    for (int y = 0; y < rgb.height(); y += 4) {
        for (int x = 0; x < rgb.width(); x += 4) {
            const QColor c(rgb.pixel(x, y));
            ++total;
            if (c.saturation() > 80 && c.value() > 60) ++coloured;
        }
    }
    return total > 0 && coloured * 5 > total;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the global namespace with
// PlaybackController. A fill not yet known prints as "buffering(-1)".
void PrintTo(const PlaybackController::Phase& phase, std::ostream* out) {
    using Kind = PlaybackController::PhaseKind;
    switch (phase.kind) {
    case Kind::Idle:
        *out << "idle";
        break;
    case Kind::Opening:
        *out << "opening";
        break;
    case Kind::Playing:
        *out << "playing";
        break;
    case Kind::Buffering:
        *out << "buffering(" << phase.fill << ")";
        break;
    case Kind::Failed:
        *out << "failed(" << phase.message.toStdString() << ")";
        break;
    }
}
