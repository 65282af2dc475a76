#pragma once

#include <QStringList>

// Runs the `vantile` command line (the arguments without the program path) and returns the
// exit code: 0 done, 1 failed, 2 ambiguous title, 64 unknown command. Normal output goes to
// standard output; a failure is one line "vantile: <message>" on standard error.
int runCli(const QStringList& args);
