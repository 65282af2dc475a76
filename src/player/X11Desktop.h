#pragma once

class QWindow;

// Asks the X11 window manager to keep a mapped window on every virtual desktop
// (_NET_WM_STATE_STICKY, and _NET_WM_DESKTOP "all"). A window manager that refuses leaves the
// window where it is. Off X11 it does nothing and answers false.
bool requestOnAllDesktops(QWindow* window);

// Makes the X server fill the window with opaque black wherever the application has not drawn
// yet. A new X11 window has no background, so until its first frame it shows whatever was on
// the screen under it. Creates the native window; off X11 it does nothing and answers false.
bool fillBlackUntilDrawn(QWindow* window);
