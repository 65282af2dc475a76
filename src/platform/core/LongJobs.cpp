/*
 * Hands out one lazily built QThreadPool; null once static destruction has removed it.
 */
#include "platform/core/LongJobs.h"

#include <QThreadPool>

namespace {

Q_GLOBAL_STATIC(QThreadPool, longJobs)

} // namespace

QThreadPool* longJobPool() {
    return longJobs();
}
