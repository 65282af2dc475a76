#pragma once

#include <QString>

// Starting the relaunch helper ("vantile-relaunch"): a program that waits for a process to end,
// then starts an executable and checks that it keeps running. No shell: the paths are arguments.
namespace RelaunchHelper {

// Starts `helper` detached, with the arguments `pid` and `executable` and its standard streams
// on the null device. False when it could not be started.
bool start(const QString& helper, qint64 pid, const QString& executable);

} // namespace RelaunchHelper
