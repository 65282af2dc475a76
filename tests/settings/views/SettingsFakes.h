#pragma once

#include "settings/CommandLineTool.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

// A command-line tool over a scratch home whose installs wait until release() is called.
class HeldTool : public CommandLineTool {
    Q_OBJECT
public:
    explicit HeldTool(const Paths& paths) : CommandLineTool(paths) {}
    int installs = 0;
    void release() { Q_EMIT released(); }

    // The tool beside a scratch "app" folder (present or not), the link in a scratch home.
    static Paths scratchPaths(const QTemporaryDir& scratch, bool withTool) {
        Paths paths;
        paths.home = scratch.filePath("home");
        paths.bundledTool = scratch.filePath("app/vantile");
        paths.linkPath = paths.home + "/.local/bin/vantile";
        paths.standardTool = paths.home + "/.local/opt/vantile/bin/vantile";
        if (withTool) {
            QDir().mkpath(scratch.filePath("app"));
            QFile tool(paths.bundledTool);
            if (tool.open(QIODevice::WriteOnly)) tool.write("#!/bin/sh\n");
            tool.close();
            tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        return paths;
    }

Q_SIGNALS:
    void released();

protected:
    QCoro::Task<Result> perform(bool replace) override {
        ++installs;
        co_await qCoro(this, &HeldTool::released);
        co_return co_await CommandLineTool::perform(replace);
    }
};

// Stands in for the application's installer: counts the relaunches asked for.
class RecordingInstaller : public QObject {
    Q_OBJECT
public:
    int relaunches = 0;
    Q_INVOKABLE bool relaunchRunning() {
        ++relaunches;
        return true;
    }
};
