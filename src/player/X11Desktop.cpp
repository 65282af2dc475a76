/*
 * Talks to the X server over the xcb connection Qt already has open, for two window effects Qt is
 * not asked for here. One sends messages to the window manager through the root window; the other
 * sets an attribute on the window itself. Both answer false without an X11 connection or a window,
 * and true means only that the requests were sent, not that they were honoured.
 */
#include "player/X11Desktop.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    // Waits for the server's answer. A failed request gives a null reply and so XCB_ATOM_NONE; the
    // reply is the caller's to free, and free() accepts null.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// A root-window client message, as EWMH has clients ask the window manager.
void ask(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
         std::initializer_list<uint32_t> data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    // The message has room for five 32-bit values, so `data` must not hold more; places left over
    // stay zero.
    int i = 0;
    for (uint32_t value : data)
        event.data.data32[i++] = value;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

} // namespace

bool requestOnAllDesktops(QWindow* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Tests handle() before winId(), which would otherwise create the native window.
    if (!x11 || !window || !window->handle()) return false;
    xcb_connection_t* connection = x11->connection();
    if (!connection) return false;
    const xcb_window_t id = xcb_window_t(window->winId());
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr);
    if (!tree) return false;
    // The root of the window's own screen, which is where its window manager listens.
    const xcb_window_t root = tree->root;
    std::free(tree);

    constexpr uint32_t add = 1;
    constexpr uint32_t fromApplication = 1;
    ask(connection, root, id, atom(connection, "_NET_WM_STATE"),
        {add, atom(connection, "_NET_WM_STATE_STICKY"), 0, fromApplication, 0});
    ask(connection, root, id, atom(connection, "_NET_WM_DESKTOP"), {0xFFFFFFFFu, fromApplication, 0, 0, 0});
    // xcb buffers requests, so without the flush they could wait until something else is sent.
    xcb_flush(connection);
    return true;
}

bool fillBlackUntilDrawn(QWindow* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window) return false;
    // Only the low bits of the pixel count that the window's depth has: black at depth 24,
    // opaque black at depth 32.
    const uint32_t black = 0xFF000000u;
    xcb_change_window_attributes(connection, xcb_window_t(window->winId()), XCB_CW_BACK_PIXEL, &black);
    xcb_flush(connection);
    return true;
}
