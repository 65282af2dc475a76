#pragma once

class QWindow;

// Asks the X11 window manager to keep a mapped window on every virtual desktop
// (_NET_WM_STATE_STICKY, and _NET_WM_DESKTOP "all"). A window manager that refuses leaves the
// window where it is. Off X11 it does nothing and answers false.
bool requestOnAllDesktops(QWindow* window);
