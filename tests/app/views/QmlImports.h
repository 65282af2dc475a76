#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QQmlEngine;

// Qt's QML folder as another machine would have it: a folder of links to some of its files.
// Pointing an engine at it (instead of Qt's own folder) shows which modules the views need that
// this machine has by chance.
class QmlImportTree {
public:
    // The files that the Debian packages of a package list (scripts/packages.txt) put into Qt's
    // QML folder: what a clean machine has once scripts/setup has run. Not made (see note())
    // where dpkg cannot say which package installed them.
    static QmlImportTree ofPackages(const QString& packageList);
    // Every file of Qt's QML folder but those under `folder` (relative, e.g. "Qt/labs").
    static QmlImportTree without(const QString& folder);

    bool isMade() const { return m_dir != nullptr; }
    QString note() const { return m_note; }
    // Where a file of Qt's QML folder is in the tree (relative path); empty when not made.
    QString path(const QString& relative = QString()) const;
    // The engine looks for modules in the tree and in resources, not in Qt's own folder.
    void install(QQmlEngine& engine) const;

    // Qt's own QML folder.
    static QString qtFolder();

private:
    void link(const QStringList& files);

    std::shared_ptr<QTemporaryDir> m_dir;
    QString m_note;
};
