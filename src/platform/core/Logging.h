#pragma once

#include <QLoggingCategory>

// One logging category per area, all named "com.morvane.vantile.<area>", so a run can be
// filtered with QT_LOGGING_RULES="com.morvane.vantile.*=true". Arguments are logged as they
// are, so a secret (token, key, credential) must never be one of them.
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

VANTILE_DECLARE_LOG(lcKeychain)
VANTILE_DECLARE_LOG(lcDefaults)
