#pragma once

#include <QCoro/QCoroTask>
#include <QLoggingCategory>

// Leaves a started task running on its own. An exception that escapes it is logged as a warning
// under `category` (the caller's), with the exception's text, instead of vanishing with the task.
//
//     startDetached(loadStoredToken(QPointer<PlexAccount>(this)), lcSignIn());
//
// The category must outlive the task (the categories of platform/core/Logging.h do).
void startDetached(QCoro::Task<> task, const QLoggingCategory& category);
