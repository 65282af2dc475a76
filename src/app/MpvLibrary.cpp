/*
 * Defines the mpv functions the player calls as thin forwarders to a library opened at run time. A
 * forwarder's first call looks up its symbol through resolved(), which in turn makes library()
 * open libmpv if that has not happened yet; later calls go straight through the stored pointer.
 * Loading in the background runs the same library() step early on another thread. A missing
 * library or symbol ends the process with a message on stderr, so callers never see a null
 * function.
 */
#include "app/MpvLibrary.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr const char* libraryName = "libmpv.so.2";

void* library() {
    // A static local is initialised once even when threads race, so a first mpv call made while
    // the background thread is still loading waits for that load instead of starting a second one.
    // The handle is never closed, which keeps the function pointers stored by the forwarders valid
    // until the process ends.
    static void* const handle = [] {
        // RTLD_NOW binds the library's symbols here, so an unresolved function shows up as a load
        // failure and not in the middle of playback. RTLD_LOCAL keeps its symbols out of the
        // lookups of libraries loaded later.
        void* h = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            std::fprintf(stderr, "vantile-app: cannot load %s: %s\n", libraryName, dlerror());
            std::abort();
        }
        return h;
    }();
    return handle;
}

// Function must be the exact pointer type of the named symbol: the cast cannot check it, and a
// mismatch would only show as a broken call.
template <class Function> Function resolved(const char* name) {
    void* symbol = dlsym(library(), name);
    if (!symbol) {
        std::fprintf(stderr, "vantile-app: %s has no %s\n", libraryName, name);
        std::abort();
    }
    return reinterpret_cast<Function>(symbol);
}

} // namespace

void MpvLibrary::loadInBackground() {
    // The thread is detached because nobody needs its result: whoever calls library() next gets
    // the handle or waits for it.
    std::thread([] { library(); }).detach();
}

// Each function calls the library's own, looked up once. The program does not export them, so the
// library never calls these.
#define VANTILE_MPV(ret, name, params, args)                                                                 \
    extern "C" ret name params {                                                                             \
        static const auto real = resolved<ret(*) params>(#name);                                             \
        return real args;                                                                                    \
    }

// Each line repeats the signature declared in the mpv headers, so a differing return type or
// parameter list is a compile error. The stringised name is the symbol to look up: this line
// defines mpv_create() and resolves "mpv_create". A newly used mpv function needs a line here, or
// the program does not link.
VANTILE_MPV(mpv_handle*, mpv_create, (), ())
VANTILE_MPV(int, mpv_initialize, (mpv_handle * ctx), (ctx))
VANTILE_MPV(void, mpv_destroy, (mpv_handle * ctx), (ctx))
VANTILE_MPV(void, mpv_terminate_destroy, (mpv_handle * ctx), (ctx))
VANTILE_MPV(int, mpv_set_option_string, (mpv_handle * ctx, const char* name, const char* data),
            (ctx, name, data))
VANTILE_MPV(int, mpv_set_property, (mpv_handle * ctx, const char* name, mpv_format format, void* data),
            (ctx, name, format, data))
VANTILE_MPV(int, mpv_set_property_string, (mpv_handle * ctx, const char* name, const char* data),
            (ctx, name, data))
VANTILE_MPV(int, mpv_get_property, (mpv_handle * ctx, const char* name, mpv_format format, void* data),
            (ctx, name, format, data))
VANTILE_MPV(char*, mpv_get_property_string, (mpv_handle * ctx, const char* name), (ctx, name))
VANTILE_MPV(int, mpv_observe_property,
            (mpv_handle * ctx, uint64_t reply_userdata, const char* name, mpv_format format),
            (ctx, reply_userdata, name, format))
VANTILE_MPV(void, mpv_set_wakeup_callback, (mpv_handle * ctx, void (*cb)(void* d), void* d), (ctx, cb, d))
VANTILE_MPV(mpv_event*, mpv_wait_event, (mpv_handle * ctx, double timeout), (ctx, timeout))
VANTILE_MPV(int, mpv_request_log_messages, (mpv_handle * ctx, const char* min_level), (ctx, min_level))
VANTILE_MPV(int, mpv_command_node, (mpv_handle * ctx, mpv_node* args, mpv_node* result), (ctx, args, result))
VANTILE_MPV(int, mpv_command_async, (mpv_handle * ctx, uint64_t reply_userdata, const char** args),
            (ctx, reply_userdata, args))
VANTILE_MPV(void, mpv_free, (void* data), (data))
VANTILE_MPV(void, mpv_free_node_contents, (mpv_node * node), (node))
VANTILE_MPV(const char*, mpv_error_string, (int error), (error))
VANTILE_MPV(const char*, mpv_event_name, (mpv_event_id event), (event))
VANTILE_MPV(int, mpv_render_context_create,
            (mpv_render_context * *res, mpv_handle* mpv, mpv_render_param* params), (res, mpv, params))
VANTILE_MPV(void, mpv_render_context_set_update_callback,
            (mpv_render_context * ctx, mpv_render_update_fn callback, void* callback_ctx),
            (ctx, callback, callback_ctx))
VANTILE_MPV(uint64_t, mpv_render_context_update, (mpv_render_context * ctx), (ctx))
VANTILE_MPV(int, mpv_render_context_render, (mpv_render_context * ctx, mpv_render_param* params),
            (ctx, params))
VANTILE_MPV(void, mpv_render_context_report_swap, (mpv_render_context * ctx), (ctx))
VANTILE_MPV(void, mpv_render_context_free, (mpv_render_context * ctx), (ctx))

#undef VANTILE_MPV
