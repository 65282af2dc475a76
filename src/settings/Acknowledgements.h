#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The credits: the open-source components this build links for playback (as Debian builds and
// licenses them), the notices owed to the services whose data the application shows, and the
// licence texts, which are resources copied from the build system's common licences.
//
// In QML it is the singleton Acknowledgements of Vantile.Settings, read by AcknowledgementsView:
// `components` (name, role, license, source), `licenseTexts` (title, file), `notices`, `intro`,
// `packagingNote`, `linkingNote` and shownText(file).
class Acknowledgements : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList components READ componentList CONSTANT)
    Q_PROPERTY(QVariantList licenseTexts READ licenseTextList CONSTANT)
    Q_PROPERTY(QStringList notices READ notices CONSTANT)
    Q_PROPERTY(QString intro READ intro CONSTANT)
    Q_PROPERTY(QString packagingNote READ packagingNote CONSTANT)
    Q_PROPERTY(QString linkingNote READ linkingNote CONSTANT)

public:
    struct Component {
        QString name;
        QString role;    // what it does for the application
        QString license; // the label shown beside the name
        std::optional<QString> licenseFile;
        QUrl source;
    };

    struct LicenseText {
        QString title;
        QString file; // base name of the resource, without ".txt"
    };

    // Where the licence texts are in the resources.
    static QString resourceFolder() { return QStringLiteral(":/vantile/licences"); }

    static const QList<Component>& components();
    static const QList<LicenseText>& licenses();
    static QStringList notices();
    // "Vantile <version> plays video …", with the updater's version ("0" when there is none).
    static QString intro();
    static QString packagingNote();
    static QString linkingNote();

    // The text of `<folder>/<file>.txt`, read afresh on every call as strict UTF-8; none when
    // the file is missing, cannot be read or holds anything that is not UTF-8.
    static std::optional<QString> text(const QString& file, const QString& folder = resourceFolder());
    // The text, or "Licence text missing from this build.".
    static QString shownText(const QString& file, const QString& folder = resourceFolder());
    static QString missingText() { return QStringLiteral("Licence text missing from this build."); }

    explicit Acknowledgements(QObject* parent = nullptr) : QObject(parent) {}

    QVariantList componentList() const;
    QVariantList licenseTextList() const;

    // For the view: the text of a licence while it is open.
    Q_INVOKABLE QString shownLicence(const QString& file) const { return shownText(file); }
};
