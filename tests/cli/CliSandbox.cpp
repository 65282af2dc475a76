/*
 * Runs the command-line program inside a throwaway folder tree and collects what it printed and
 * how it ended, through pipes or on a pseudo-terminal. The constructor lays out the folders and
 * the stub opener, callers then add support files, and both ways of running give the child the
 * same environment. The stub appends its calls to a log in the temporary folder, which
 * openerCalls() parses afterwards.
 */
#include "CliSandbox.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <grp.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Logs the argument count and then one argument a line: a call with the single argument x adds "1"
// and "x". It has to make do with shell built-ins, since PATH holds no other tools.
const char* const kStub =
    "#!/bin/sh\n"
    "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >> \"$VANTILE_OPENER_LOG\"\n"
    "exit \"$VANTILE_OPENER_STATUS\"\n";

} // namespace

CliSandbox::CliSandbox() {
    QDir().mkpath(dataHome());
    QDir().mkpath(m_dir.path() + QStringLiteral("/home"));
    QDir().mkpath(m_dir.path() + QStringLiteral("/bin"));
    QDir().mkpath(m_dir.path() + QStringLiteral("/empty"));
    const QString stub = m_dir.path() + QStringLiteral("/bin/xdg-open");
    writeFile(stub, kStub);
    QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void CliSandbox::installFixture(const QString& fixture, const QString& name) {
    writeSupportFile(name, readFile(QStringLiteral(VANTILE_FIXTURES "/cli/") + fixture));
}

void CliSandbox::writeSupportFile(const QString& name, const QByteArray& bytes) {
    writeFile(supportDir() + QLatin1Char('/') + name, bytes);
}

QProcessEnvironment CliSandbox::environment(const QStringList& extraEnv) const {
    // Starts empty, so nothing from the developer's own shell leaks into a run.
    QProcessEnvironment env;
    const QString bin =
        m_dir.path() + (m_openerStatus >= 0 ? QStringLiteral("/bin") : QStringLiteral("/empty"));
    env.insert(QStringLiteral("PATH"), bin); // never the real opener
    env.insert(QStringLiteral("HOME"), m_dir.path() + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("VANTILE_OPENER_LOG"), m_dir.path() + QStringLiteral("/opener.log"));
    env.insert(QStringLiteral("VANTILE_OPENER_STATUS"),
               QString::number(m_openerStatus < 0 ? 0 : m_openerStatus));
    // Inserted last, so a caller's pair replaces a default of the same name. The split is at the
    // first '=', so a value may contain more of them.
    for (const QString& pair : extraEnv) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        env.insert(pair.left(eq), pair.mid(eq + 1));
    }
    return env;
}

CliResult CliSandbox::run(const QStringList& args, const QStringList& extraEnv) const {
    QProcess p;
    p.setProcessEnvironment(environment(extraEnv));
    // QTemporaryDir's folder is private to its owner, so each level from the support folder up to
    // that root is opened; the length test ends the walk there.
    if (m_withoutPrivileges && ::geteuid() == 0) {
        // The scratch folders must let that user in.
        for (QString dir = supportDir(); dir.size() > m_dir.path().size() - 1; dir = QFileInfo(dir).path())
            QFile::setPermissions(dir,
                                  QFile::permissions(dir) | QFileDevice::ExeOther | QFileDevice::ReadOther);
        p.setChildProcessModifier([] {
            constexpr uid_t nobody = 65534;
            // Groups go first and the user last, because giving up root also gives up the right to
            // change groups.
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(126);
        });
    }
    p.start(QStringLiteral(VANTILE_CLI_BINARY), args);
    CliResult r;
    // A failed start or a run past 30 seconds gives no output and code -1.
    if (!p.waitForFinished(30000)) return r;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

CliResult CliSandbox::runOnTerminal(const QStringList& args, const QStringList& extraEnv) const {
    // Everything the child needs is built before the fork.
    std::vector<std::string> argStore{VANTILE_CLI_BINARY};
    for (const QString& a : args)
        argStore.push_back(a.toStdString());
    std::vector<char*> argv;
    // Pointers are taken only once argStore is full, as growing it could move the strings.
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (const QString& e : environment(extraEnv).toStringList())
        envStore.push_back(e.toStdString());
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // No output processing, so the terminal hands back exactly what was written.
    struct termios raw {};
    cfmakeraw(&raw);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, &raw, nullptr);
    CliResult r;
    if (pid < 0) return r;
    if (pid == 0) {
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    char buf[4096];
    for (;;) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n > 0)
            r.out.append(buf, n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // EIO once the child has closed its side
    }
    close(master);
    int status = 0;
    // Waiting comes after the reading: a child blocked on a full terminal buffer would otherwise
    // never exit.
    waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

QList<QStringList> CliSandbox::openerCalls() const {
    QList<QStringList> calls;
    const QStringList lines =
        QString::fromUtf8(readFile(m_dir.path() + QStringLiteral("/opener.log"))).split(QLatin1Char('\n'));
    // The count tells how many lines to take, so an empty argument is kept; the empty piece after
    // the final newline ends the loop.
    for (qsizetype i = 0; i < lines.size() && !lines[i].isEmpty();) {
        const int count = lines[i].toInt();
        calls.append(lines.mid(i + 1, count));
        i += 1 + count;
    }
    return calls;
}
