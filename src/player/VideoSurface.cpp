/*
 * Shows a player engine's video as a Qt Quick item by pairing the item on the GUI thread with a
 * renderer on the scene graph's render thread. On each pass the renderer picks up the controller's
 * engine in synchronize(), makes the libmpv render context when it first draws, and renders into
 * the item's framebuffer. Results go back as calls queued to the item, through a link whose mutex
 * guards the item pointer, because the renderer can outlive the item. The render context has to be
 * freed before the renderer drops its reference to the engine.
 */
#include "player/VideoSurface.h"

#include "player/EngineCore.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <cmath>

// Draws the engine's frames into the item's framebuffer, on the render thread.
class VideoRenderer : public QQuickFramebufferObject::Renderer {
public:
    explicit VideoRenderer(std::shared_ptr<player::SurfaceLink> link) : m_link(std::move(link)) {}

    ~VideoRenderer() override { release(); }

    // Qt holds the GUI thread still during this call, so the item and its controller can be read
    // directly here and not in render().
    void synchronize(QQuickFramebufferObject* item) override {
        auto* surface = static_cast<VideoSurface*>(item);
        PlaybackController* controller = surface->controller();
        auto core = controller ? controller->engineCore() : nullptr;
        if (core != m_core) {
            // The old context goes while m_core still holds the engine it was made from; assigning
            // first could end that engine under a live context.
            release();
            m_core = std::move(core);
        }
    }

    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override {
        // A refused size keeps the last accepted one: after 1280x720, a request for 1280x0
        // allocates 1280x720 again.
        m_size = VideoSurface::guardedSize(size.width(), size.height(), m_size);
        if (!m_size.isEmpty()) post([size = m_size](VideoSurface* item) { item->noteDrawableSize(size); });
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::NoAttachment);
        // Refused before any size was taken: a framebuffer is still needed, but nothing is reported.
        return new QOpenGLFramebufferObject(m_size.isEmpty() ? QSize(2, 2) : m_size, format);
    }

    void render() override {
        // Creation waits for render() because it needs the current OpenGL context. After a failed
        // create() m_core is null, so the next synchronize() takes the engine again if the
        // controller still offers it.
        if (m_core && !m_context) create();
        if (!m_context) return;
        QOpenGLFramebufferObject* fbo = framebufferObject();
        mpv_opengl_fbo target{int(fbo->handle()), fbo->width(), fbo->height(), 0};
        // Unflipped: libmpv's rows land in the order the scene graph shows this framebuffer's
        // texture in, so neither side mirrors the picture (captions included).
        int flip = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &target},
            {MPV_RENDER_PARAM_FLIP_Y, &flip},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        // Read before rendering, to tell a new video frame from a redraw the scene graph wanted
        // for another reason, such as a resize. Both are drawn, but only the first is reported.
        const bool newFrame = mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME;
        mpv_render_context_render(m_context, params);
        // libmpv leaves its own GL state behind; the scene graph expects its own.
        QQuickOpenGLUtils::resetOpenGLState();
        if (newFrame) post([](VideoSurface* item) { Q_EMIT item->frameRendered(); });
    }

private:
    static void* procAddress(void*, const char* name) {
        QOpenGLContext* context = QOpenGLContext::currentContext();
        return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
    }

    // libmpv may call this from any of its threads and forbids calling its API from here, so it
    // only queues an update() on the item.
    static void onUpdate(void* context) {
        static_cast<VideoRenderer*>(context)->post([](VideoSurface* item) { item->update(); });
    }

    void create() {
        {
            // The lock covers only the test of the flag. An engine already marked released gets no
            // context, and dropping it makes render() return early.
            std::lock_guard lock(m_core->mutex);
            if (m_core->released) {
                m_core.reset();
                return;
            }
        }
        mpv_opengl_init_params gl{&VideoRenderer::procAddress, nullptr};
        int advanced = 0;
        // The fourth entry is a spare: it ends the list as it stands, or takes the X11 display
        // below, and then the fifth entry ends it.
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
            {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
            {MPV_RENDER_PARAM_INVALID, nullptr},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            if (x11->display()) params[3] = {MPV_RENDER_PARAM_X11_DISPLAY, x11->display()};
        }
        if (mpv_render_context_create(&m_context, m_core->handle, params) < 0) {
            m_context = nullptr;
            m_core.reset();
            return;
        }
        mpv_render_context_set_update_callback(m_context, &VideoRenderer::onUpdate, this);
        // Only for the controller whose engine this context draws (it may have been replaced).
        post([core = std::weak_ptr<player::EngineCore>(m_core)](VideoSurface* item) {
            PlaybackController* controller = item->controller();
            // The null test in the middle matters: an expired weak pointer locks to null, which
            // would equal the engine of a controller that has none.
            if (controller && controller->engineCore() && controller->engineCore() == core.lock())
                controller->renderContextReady();
        });
    }

    // Frees the render context, then lets go of the engine (which may end it).
    void release() {
        if (m_context) {
            // Cleared first, since the callback holds a bare pointer to this renderer.
            mpv_render_context_set_update_callback(m_context, nullptr, nullptr);
            mpv_render_context_free(m_context);
            m_context = nullptr;
        }
        m_core.reset();
    }

    // Queues `call` on the item's thread. The lock is held while queuing, so the item's destructor
    // cannot finish in between; once the item is destroyed, Qt drops the calls still pending for
    // it.
    template <typename F> void post(F&& call) {
        std::lock_guard lock(m_link->mutex);
        if (VideoSurface* item = m_link->item)
            QMetaObject::invokeMethod(
                item, [item, call = std::forward<F>(call)] { call(item); }, Qt::QueuedConnection);
    }

    std::shared_ptr<player::SurfaceLink> m_link;
    std::shared_ptr<player::EngineCore> m_core;
    mpv_render_context* m_context = nullptr;
    QSize m_size;
};

VideoSurface::VideoSurface(QQuickItem* parent)
    : QQuickFramebufferObject(parent), m_link(std::make_shared<player::SurfaceLink>()) {
    m_link->item = this;
}

VideoSurface::~VideoSurface() {
    // Waits for a post() in progress; later ones find null and do nothing.
    std::lock_guard lock(m_link->mutex);
    m_link->item = nullptr;
}

void VideoSurface::setController(PlaybackController* controller) {
    if (m_controller == controller) return;
    if (m_controller) disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (m_controller) {
        // A stopped engine makes the renderer free its render context on the next pass.
        connect(m_controller, &PlaybackController::engineChanged, this, &QQuickItem::update);
        connect(m_controller, &QObject::destroyed, this, &QQuickItem::update);
    }
    Q_EMIT controllerChanged();
    attachIfReady();
    update();
}

QQuickFramebufferObject::Renderer* VideoSurface::createRenderer() const {
    return new VideoRenderer(m_link);
}

// The finite test comes first because NaN would pass the `< 2` test. 1919.7 by 1080.2 gives
// 1919x1080, while 1.9 truncates to 1 and keeps `previous`. The cap of a million keeps the
// conversion to int in range.
QSize VideoSurface::guardedSize(double width, double height, QSize previous) {
    if (!std::isfinite(width) || !std::isfinite(height)) return previous;
    const double w = std::trunc(width), h = std::trunc(height);
    if (w < 2 || h < 2) return previous;
    return QSize(int(std::min(w, 1e6)), int(std::min(h, 1e6)));
}

void VideoSurface::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickFramebufferObject::itemChange(change, value);
    if (change == ItemSceneChange) attachIfReady();
}

void VideoSurface::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickFramebufferObject::geometryChange(newGeometry, oldGeometry);
    update();
}

// Controller and window can arrive in either order, so both setController() and itemChange() come
// here, and whichever completes the pair attaches. It can run again when the item moves to another
// window.
void VideoSurface::attachIfReady() {
    if (m_controller && window()) {
        m_controller->attachSurface();
        update();
    }
}

// Arrives through post() from createFramebufferObject(); a framebuffer remade at the same size
// stops here and causes no refit.
void VideoSurface::noteDrawableSize(QSize size) {
    if (size == m_drawableSize) return;
    m_drawableSize = size;
    Q_EMIT drawableSizeChanged();
    if (m_controller) m_controller->scheduleSurfaceRefit();
}
