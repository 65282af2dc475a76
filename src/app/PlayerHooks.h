#pragma once

#include <QString>
#include <QUrl>

// What the shell asks of the shared player window: the start-up's test hooks and the Playback
// menu. The base does nothing, as when no player window is open; the player's own controller
// takes its place once it is part of the program.
class PlayerHooks {
public:
    virtual ~PlayerHooks() = default;

    // Whether the player has a window now.
    virtual bool hasWindow() const { return false; }
    // Plays a file outside the library: a window, not full screen, from the start.
    virtual void playOutsideLibrary(const QUrl& url, const QString& title) { (void)url, (void)title; }
    // Sets the player window's content size, when there is a window.
    virtual void resizeContent(double width, double height) { (void)width, (void)height; }
    virtual void toggleFullScreen() {}
    virtual void shrinkToMini() {}
    virtual void close() {}
};
