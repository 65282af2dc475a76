#pragma once

#include <mutex>

struct mpv_handle;
class VideoSurface;

namespace player {

// One started engine, shared by the controller and the surface's renderer: destroyed when the
// last of them lets go, so the renderer always frees its render context first.
struct EngineCore {
    explicit EngineCore(mpv_handle* handle) : handle(handle) {}
    ~EngineCore();
    EngineCore(const EngineCore&) = delete;
    EngineCore& operator=(const EngineCore&) = delete;

    mpv_handle* const handle;
    std::mutex mutex;
    // Set by the controller's stop(): the renderer frees its render context and lets go.
    bool released = false;
};

// How libmpv's threads and the render thread reach the item: cleared when the item goes.
struct SurfaceLink {
    std::mutex mutex;
    VideoSurface* item = nullptr;
};

} // namespace player
