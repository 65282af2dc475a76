#include "platform/DetachedTask.h"

#include "platform/core/Logging.h"

#include <exception>

namespace {

QCoro::Task<> watch(QCoro::Task<> task, const QLoggingCategory* category) {
    try {
        co_await task;
    } catch (const std::exception& error) {
        qCWarning(*category).noquote()
            << "a task left running failed:" << logSafe(QString::fromUtf8(error.what()));
    } catch (...) {
        qCWarning(*category) << "a task left running failed with an exception that is not a std::exception";
    }
}

} // namespace

void startDetached(QCoro::Task<> task, const QLoggingCategory& category) {
    // The frame of watch() frees itself (and the task) when the task has ended.
    watch(std::move(task), &category);
}
