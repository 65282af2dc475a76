// The player benchmark's reference: libmpv drawing one clip through its OpenGL render API into a
// plain window, in a process that is already running, with nothing else around it.
// Usage: libmpv-render CLIP. Says "ready" once started, then takes commands on standard input,
// one a line, and answers each on standard output:
//   present  a fresh 1280 x 720 window, mpv and render context, playing the clip; answers
//            "playing <ms>" (the time to the first frame swapped) once the play position is known
//   seek     an exact seek 60 s past the play position; answers "seeked <ms>" at the first frame
//            drawn there
//   close    ends the player and its window; answers "closed"
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSocketNotifier>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// A negative ms, the default, leaves the number out: "closed" goes out alone, while 412.5 makes
// "playing 412.500".
void answer(const char* text, double ms = -1) {
    if (ms >= 0)
        std::printf("%s %.3f\n", text, ms);
    else
        std::printf("%s\n", text);
    // Output to a pipe is block-buffered, so without the flush the answer would stay here while
    // the benchmark waits for it.
    std::fflush(stdout);
}

// Holds the window, OpenGL context, mpv handle and render context of one playback. mpv's callbacks
// do no work themselves: they queue drainEvents() and draw() on this object's thread, so the
// fields need no lock. Both of those end in check(), which sends the answer a command is waiting
// for.
class Player : public QObject {
public:
    explicit Player(QByteArray clip) : m_clip(std::move(clip)) {}
    ~Player() override { close(); }

    // Starts from nothing each time. The clock starts before the window is made, so the reported
    // time takes in the window, the context, mpv's start-up and the loading of the clip.
    void present() {
        close();
        m_timer.start();
        m_window = std::make_unique<QWindow>();
        m_window->setSurfaceType(QSurface::OpenGLSurface);
        m_window->resize(1280, 720);
        // Installed before show(), so that the first expose event is caught as well.
        m_window->installEventFilter(this);
        m_window->show();
        m_gl = std::make_unique<QOpenGLContext>();
        if (!m_gl->create() || !m_gl->makeCurrent(m_window.get())) return fail("no OpenGL context");

        m_mpv = mpv_create();
        if (!m_mpv) return fail("mpv_create failed");
        // Has to be set before mpv_initialize(): it makes mpv draw through the render API instead
        // of opening a window of its own.
        mpv_set_option_string(m_mpv, "vo", "libmpv");
        if (mpv_initialize(m_mpv) < 0) return fail("mpv_initialize failed");
        mpv_observe_property(m_mpv, 0, "time-pos", MPV_FORMAT_DOUBLE);
        mpv_set_wakeup_callback(m_mpv, &Player::wakeup, this);

        mpv_opengl_init_params gl{&Player::procAddress, nullptr};
        // The third entry is a spare slot for the X11 display. Left as it is, it ends the list;
        // once filled, the fourth entry ends it.
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
            {MPV_RENDER_PARAM_INVALID, nullptr},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            if (x11->display()) params[2] = {MPV_RENDER_PARAM_X11_DISPLAY, x11->display()};
        // Made before the clip is loaded, because mpv's video output needs a render context to
        // attach to. It also needs the OpenGL context that was made current above.
        if (mpv_render_context_create(&m_render, m_mpv, params) < 0) return fail("no render context");
        mpv_render_context_set_update_callback(m_render, &Player::updated, this);

        const char* load[] = {"loadfile", m_clip.constData(), nullptr};
        mpv_command_async(m_mpv, 0, load);
        // Setting this after the command loses nothing: check() runs only from queued calls, which
        // cannot start before this method returns.
        m_waiting = Waiting::Playing;
    }

    // The target is absolute: at position 12.5 it is 72.5, sent as "72.500". Before the first
    // known position there is nothing to add to, and the command fails.
    void seek() {
        if (!m_mpv || m_position < 0) return fail("nothing is playing");
        m_seekTarget = m_position + 60;
        const QByteArray target = QByteArray::number(m_seekTarget, 'f', 3);
        // Frames already drawn must not count as the seek's result, so check() asks for a count
        // above this one.
        m_framesBefore = m_frames;
        m_timer.start();
        const char* seek[] = {"seek", target.constData(), "absolute+exact", nullptr};
        mpv_command_async(m_mpv, 0, seek);
        m_waiting = Waiting::Seeked;
    }

    // The order matters: the render context goes first, with its OpenGL context current so it can
    // free its objects, then mpv, then the context and window. Callbacks are cleared before their
    // source is freed. Calls still queued find null handles and return. Works on a player that is
    // half built or already closed, so fail() and present() can both call it.
    void close() {
        if (m_render) {
            if (m_gl && m_window) m_gl->makeCurrent(m_window.get());
            mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
            mpv_render_context_free(m_render);
            m_render = nullptr;
        }
        if (m_mpv) {
            mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
            mpv_terminate_destroy(m_mpv);
            m_mpv = nullptr;
        }
        m_gl.reset();
        m_window.reset();
        m_waiting = Waiting::Nothing;
        m_frames = 0;
        m_firstFrameMs = -1;
        m_position = -1;
    }

protected:
    // An exposed window needs its contents again even when mpv has no new frame, hence draw(true).
    // The event itself is passed on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose)
            QMetaObject::invokeMethod(
                this, [this] { draw(true); }, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    enum class Waiting { Nothing, Playing, Seeked };

    // Looks names up in the current context, so one must be current whenever mpv asks; without one
    // the answer is null.
    static void* procAddress(void*, const char* name) {
        QOpenGLContext* context = QOpenGLContext::currentContext();
        return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
    }
    // mpv may call this from any of its threads and allows no mpv calls inside it, so the work is
    // only queued.
    static void wakeup(void* self) {
        auto* player = static_cast<Player*>(self);
        QMetaObject::invokeMethod(
            player, [player] { player->drainEvents(); }, Qt::QueuedConnection);
    }
    static void updated(void* self) {
        auto* player = static_cast<Player*>(self);
        QMetaObject::invokeMethod(
            player, [player] { player->draw(false); }, Qt::QueuedConnection);
    }

    // The reason goes to standard error and the single word "failed" to standard output, so the
    // reader still gets its answer line. The player is closed too, even when only a seek failed.
    void fail(const char* why) {
        std::fprintf(stderr, "libmpv-render: %s\n", why);
        answer("failed");
        close();
    }

    // One wakeup can stand for several events, so the queue is emptied each time. The timeout of 0
    // keeps the call from blocking the thread that draws.
    void drainEvents() {
        while (m_mpv) {
            mpv_event* event = mpv_wait_event(m_mpv, 0);
            if (event->event_id == MPV_EVENT_NONE) break;
            if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
                auto* property = static_cast<mpv_event_property*>(event->data);
                // While the position is unavailable the event carries no double; the last known
                // value then stays.
                if (property->format == MPV_FORMAT_DOUBLE) m_position = *static_cast<double*>(property->data);
                check();
            }
        }
    }

    void draw(bool exposed) {
        if (!m_render || !m_window || !m_window->isExposed()) return;
        // Asking for the update flags is required after each update callback, and tells a new
        // video frame from other reasons to draw.
        const bool newFrame = mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME;
        if (!newFrame && !exposed) return;
        m_gl->makeCurrent(m_window.get());
        // The framebuffer is measured in device pixels: 1280 x 720 at a ratio of 1.5 is 1920 x
        // 1080.
        const qreal ratio = m_window->devicePixelRatio();
        mpv_opengl_fbo target{int(m_gl->defaultFramebufferObject()), int(m_window->width() * ratio),
                              int(m_window->height() * ratio), 0};
        int flip = 1;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &target},
            {MPV_RENDER_PARAM_FLIP_Y, &flip},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(m_render, params);
        m_gl->swapBuffers(m_window.get());
        mpv_render_context_report_swap(m_render);
        // A redraw for an expose repeats an old frame and must count neither as the first frame
        // nor as the seek's.
        if (!newFrame) return;
        ++m_frames;
        // Taken once the swap has returned and kept, so a later wait for the play position does
        // not lengthen the reported time.
        if (m_firstFrameMs < 0) m_firstFrameMs = double(m_timer.nsecsElapsed()) / 1e6;
        check();
    }

    // The frame and the position arrive separately and in either order, so both paths call this
    // and the later one answers. For a seek to 72.5, a position from 72.45 on is accepted.
    // Clearing m_waiting first gives one answer per command.
    void check() {
        if (m_waiting == Waiting::Playing && m_frames > 0 && m_position > 0) {
            m_waiting = Waiting::Nothing;
            answer("playing", m_firstFrameMs);
        } else if (m_waiting == Waiting::Seeked && m_frames > m_framesBefore &&
                   m_position >= m_seekTarget - 0.05) {
            m_waiting = Waiting::Nothing;
            answer("seeked", double(m_timer.nsecsElapsed()) / 1e6);
        }
    }

    QByteArray m_clip;
    std::unique_ptr<QWindow> m_window;
    std::unique_ptr<QOpenGLContext> m_gl;
    mpv_handle* m_mpv = nullptr;
    mpv_render_context* m_render = nullptr;
    QElapsedTimer m_timer;
    Waiting m_waiting = Waiting::Nothing;
    int m_frames = 0;
    int m_framesBefore = 0;
    double m_firstFrameMs = -1;
    double m_position = -1;
    double m_seekTarget = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: libmpv-render CLIP\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    // Must follow the QGuiApplication, whose constructor sets the locale from the environment.
    std::setlocale(LC_NUMERIC, "C"); // libmpv refuses to start otherwise
    Player player{QByteArray(argv[1])};
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char chunk[256];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // End of input or a read error ends the program. The notifier is switched off because a
        // closed input stays readable and would keep firing.
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(chunk, n);
        // A read may hold several commands or part of one: "seek\nclo" runs the seek and keeps
        // "clo" for the next read.
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "present")
                player.present();
            else if (command == "seek")
                player.seek();
            else if (command == "close") {
                player.close();
                answer("closed");
            }
        }
    });
    answer("ready");
    return app.exec();
}
