#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The product website's feedback form, filled in with the kind of report and a description of
// this build, the system and the machine, and its changelog page; both open in the default
// browser. The site is the product web service (Deployment::serviceAddress).
//
// In QML it is the singleton BugReport of Vantile.Settings:
//     BugReport.openFeedback(BugReport.Bug, "Plex");  BugReport.openChangelogPage()
class BugReport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum Kind { Bug, Feature };
    Q_ENUM(Kind)

    // What the form is told about the build and the machine.
    struct Facts {
        QString version;   // the application's version, "?" when it has none
        QString build;     // the build number set at configure time, "?" when none was
        QString system;    // the system's pretty name
        QString processor; // the processor's model name, "unknown" when it cannot be read
    };

    // "bug" or "feature".
    static QString kindValue(Kind kind);
    // The first "model name" of a cpuinfo file; "unknown" when there is none.
    static QString processorName(const QString& cpuinfo = QStringLiteral("/proc/cpuinfo"));
    // The facts of this build and machine.
    static Facts currentFacts(const QString& cpuinfo = QStringLiteral("/proc/cpuinfo"));
    // The facts with "?" for an empty version or build.
    static Facts facts(const QString& version, const QString& build, const QString& system,
                       const QString& processor);
    // The product website (scheme and host) of this build.
    static QString website();

    // The form's address: "/feedback" on the site with the items type, app, v, build, os and
    // device, in that order, each value percent-encoded as a query component. The device is the
    // processor, and " · " and the source when there is one. Invalid when the site is.
    static QUrl feedbackAddress(Kind kind, const std::optional<QString>& source, const Facts& facts,
                                const QString& site = website());
    // "/changelog" on the site, without a query.
    static QUrl changelogAddress(const QString& site = website());

    // Open them in the browser; nothing is reported back.
    static void open(Kind kind, const std::optional<QString>& source);
    static void openChangelog();

    explicit BugReport(QObject* parent = nullptr) : QObject(parent) {}
    // `source`: a text, or null/undefined for none.
    Q_INVOKABLE void openFeedback(BugReport::Kind kind, const QVariant& source = QVariant());
    Q_INVOKABLE void openChangelogPage() { openChangelog(); }
};
