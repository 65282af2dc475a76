/*
 * Builds a temporary folder of symbolic links that mirrors part of Qt's QML import folder, so that
 * a QML engine can be pointed at it instead. ofPackages() and without() differ in how they choose
 * the files; both pass absolute paths to link(), which makes the folder and sets m_dir. Where
 * link() has not run, path() gives an empty string and install() leaves the engine as it was.
 */
#include "QmlImports.h"

#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QQmlEngine>

QString QmlImportTree::qtFolder() {
    return QDir::cleanPath(QLibraryInfo::path(QLibraryInfo::QmlImportsPath));
}

QString QmlImportTree::path(const QString& relative) const {
    if (!m_dir) return QString();
    return relative.isEmpty() ? m_dir->path() : m_dir->path() + QLatin1Char('/') + relative;
}

void QmlImportTree::link(const QStringList& files) {
    // Copies of the tree share this folder, which is deleted with the last of them.
    m_dir = std::make_shared<QTemporaryDir>();
    const QString root = qtFolder() + QLatin1Char('/');
    for (const QString& file : files) {
        const QFileInfo info(file);
        // dpkg also lists folders and files elsewhere; only regular files below root can be cut to
        // a relative path.
        if (!file.startsWith(root) || !info.isFile()) continue;
        const QString target = m_dir->path() + QLatin1Char('/') + file.mid(root.size());
        QDir().mkpath(QFileInfo(target).path());
        QFile::link(info.absoluteFilePath(), target);
    }
}

QmlImportTree QmlImportTree::ofPackages(const QString& packageList) {
    QmlImportTree tree;
    QStringList packages;
    for (const QString& line : QString::fromUtf8(readFile(packageList)).split(QLatin1Char('\n'))) {
        // Keeps the first word before any '#': "pkg-a extra # why" gives "pkg-a", and a line with
        // just a comment gives nothing.
        const QString word =
            line.section(QLatin1Char('#'), 0, 0).simplified().section(QLatin1Char(' '), 0, 0);
        if (!word.isEmpty()) packages.append(word);
    }
    // Which package owns Qt's QML folder at all: none means Qt did not come from Debian here.
    QProcess owner;
    owner.start(QStringLiteral("dpkg-query"),
                {QStringLiteral("-S"), qtFolder() + QStringLiteral("/QtQuick/qmldir")});
    if (!owner.waitForFinished(60000) || owner.exitStatus() != QProcess::NormalExit ||
        owner.exitCode() != 0) {
        tree.m_note = QStringLiteral("dpkg does not know Qt's QML folder: the engine keeps Qt's own");
        return tree;
    }
    // Packages that are not installed are left out by dpkg (with a complaint on stderr): their
    // modules are missing here too, which the loads below report.
    QProcess list;
    list.start(QStringLiteral("dpkg-query"), QStringList{QStringLiteral("-L")} + packages);
    list.waitForFinished(60000);
    tree.link(QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    return tree;
}

QmlImportTree QmlImportTree::without(const QString& folder) {
    QmlImportTree tree;
    // The closing slash keeps siblings: leaving out "Qt/labs" does not drop "Qt/labsextra".
    const QString left = qtFolder() + QLatin1Char('/') + folder + QLatin1Char('/');
    QStringList files;
    QDirIterator it(qtFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!file.startsWith(left)) files.append(file);
    }
    tree.link(files);
    return tree;
}

void QmlImportTree::install(QQmlEngine& engine) const {
    if (!m_dir) return;
    QStringList paths;
    for (const QString& p : engine.importPathList())
        if (QDir::cleanPath(p) != qtFolder()) paths.append(p);
    // The other import paths stay ahead of the tree.
    paths.append(m_dir->path());
    engine.setImportPathList(paths);
}
