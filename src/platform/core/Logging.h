#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringView>

// One logging category per area, all named "com.morvane.vantile.<area>", so a run can be
// filtered with QT_LOGGING_RULES="com.morvane.vantile.*=true". Arguments are logged as they
// are, so a secret (token, key, credential) must never be one of them.
//
// A value that comes from outside (a URL, an id, a file name, a server's or a page's text) is
// logged through logSafe(), so it can neither start a line of its own nor reach a terminal as
// a control sequence. Stream it with noquote(): QDebug's quoting would escape the escapes.
//
// A category used by several files is declared here and defined in Logging.cpp:
//     VANTILE_DECLARE_LOG(lcUrl)             // here
//     VANTILE_DEFINE_LOG(lcUrl, "url")       // Logging.cpp
// A category used by one file only is made there with one line:
//     VANTILE_LOCAL_LOG(lcArrival, "arrival")
// Either way the code logs with qCDebug/qCInfo/qCWarning/qCCritical(lcUrl) << ...

#define VANTILE_LOG_NAME(area) "com.morvane.vantile." area

#define VANTILE_DECLARE_LOG(name) Q_DECLARE_LOGGING_CATEGORY(name)
#define VANTILE_DEFINE_LOG(name, area) Q_LOGGING_CATEGORY(name, VANTILE_LOG_NAME(area))

#define VANTILE_LOCAL_LOG(name, area)                                                                        \
    namespace {                                                                                              \
    [[maybe_unused]] const QLoggingCategory& name() {                                                        \
        static const QLoggingCategory category(VANTILE_LOG_NAME(area));                                      \
        return category;                                                                                     \
    }                                                                                                        \
    }

// The text with every control character written as an escape: "\n", "\r" and "\t", "\xHH" for
// the rest of C0 and for DEL, "\uHHHH" for C1 and the line and paragraph separators (U+2028,
// U+2029). Everything else is kept as it is.
QString logSafe(QStringView text);

VANTILE_DECLARE_LOG(lcKeychain)
VANTILE_DECLARE_LOG(lcDefaults)
