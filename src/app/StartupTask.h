#pragma once

#include "app/LaunchArguments.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <chrono>

class Installer;
class LibraryStore;
class PlayerHooks;
class Ticket;
class Updater;

// What the main window's start-up task works on.
struct StartupContext {
    QPointer<LibraryStore> store;
    QPointer<Updater> updater;
    QPointer<Ticket> ticket;
    QPointer<Installer> installer;
    PlayerHooks* player = nullptr;
    LaunchArguments arguments{QStringList()};
    // The wait between two looks of "-arrivals" and "-openEntry", and how many looks they take.
    std::chrono::milliseconds pollInterval{1000};
    int pollTries = 60;
    // How long a second of "-playerResize" and "-playerFullscreen" lasts (tests shorten it).
    double secondScale = 1.0;
};

// Runs once when the main window first shows, on the GUI thread: the ticket's launch arguments
// and its claim, the launch switches that open sheets, the first load of a configured library,
// the artwork warm-up and the Plex reconnect; then, while automatic update checks are on, the
// test arguments, the updater's launch note, the move offer, the update check and, with
// "-autoUpdate", the download of a release it found.
QCoro::Task<> runStartupTask(StartupContext context);
