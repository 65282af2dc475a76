#pragma once

#include "cli/Text.h"

#include <QDateTime>

// What every command shares: the text styles, the "--json" switch, standard output, and the
// time the watch queries take as now.
struct CliContext {
    Styles styles;
    bool json = false;
    Output& out;
    QDateTime now = QDateTime::currentDateTimeUtc();
};
