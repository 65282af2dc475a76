#include "cli/Cli.h"

#include <QString>
#include <QStringList>

// `vantile`: lists, searches and shows progress from the library files of Vantile, and asks
// the application to play or open a title.
int main(int argc, char** argv) {
    QStringList args;
    args.reserve(argc);
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return runCli(args);
}
