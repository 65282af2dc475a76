/*
 * Runs the helper as a detached process that can outlive this one, and reports only whether it
 * started, not how it ends.
 */
#include "platform/RelaunchHelper.h"

#include <QProcess>

namespace RelaunchHelper {

// The pid travels as decimal text.
bool start(const QString& helper, qint64 pid, const QString& executable) {
    QProcess process;
    process.setProgram(helper);
    process.setArguments({QString::number(pid), executable});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

} // namespace RelaunchHelper
