#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// What one run of the built `vantile` program left behind.
struct CliResult {
    QByteArray out;
    QByteArray err;
    int code = -1;
};

// A scratch home for the built `vantile` program: an XDG data folder, a stub `xdg-open` on PATH
// that records its arguments and exits with the status it is told, and a clean environment
// (C.UTF-8, UTC).
class CliSandbox {
public:
    CliSandbox();

    QString dataHome() const { return m_dir.path() + QStringLiteral("/data"); }
    QString supportDir() const { return dataHome() + QStringLiteral("/VantilePlex"); }

    // Copies a fixture of tests/fixtures/cli into the support folder under `name`.
    void installFixture(const QString& fixture, const QString& name);
    void writeSupportFile(const QString& name, const QByteArray& bytes);

    // The stub opener's exit status; -1 removes it from PATH.
    void setOpenerStatus(int status) { m_openerStatus = status; }

    // Runs as an unprivileged user (nobody) when the tests run as root, so that file
    // permissions apply to the program.
    void setWithoutPrivileges(bool on) { m_withoutPrivileges = on; }

    CliResult run(const QStringList& args, const QStringList& extraEnv = {}) const;
    // Runs with standard output (and error) on a pseudo-terminal; gives what the terminal got.
    CliResult runOnTerminal(const QStringList& args, const QStringList& extraEnv = {}) const;

    // The argument lists of every call of the stub opener, in order.
    QList<QStringList> openerCalls() const;

    // The environment every run gets, plus `extraEnv` ("NAME=value").
    QProcessEnvironment environment(const QStringList& extraEnv = {}) const;

private:
    QTemporaryDir m_dir;
    int m_openerStatus = 0;
    bool m_withoutPrivileges = false;
};
