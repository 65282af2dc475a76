#pragma once

#include "updates/InstallError.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class FolderSwap;

// Installing the application in its place: the install location, the install of a downloaded
// release archive (signature, unpack, swap, desktop entry), the relaunch through the helper
// program, and the offer to install a copy that runs from elsewhere for this user.
//
// An install tree is a folder with "bin/vantile-app", "bin/vantile", "bin/vantile-relaunch", the
// resources, and at its top the marker file ".vantile-tree" holding the version.
class Installer : public QObject {
    Q_OBJECT
    // The move offer's dialog, while the start-up task awaits it.
    Q_PROPERTY(bool moveOfferShown READ moveOfferShown NOTIFY moveOfferChanged)
    Q_PROPERTY(QString moveOfferMessage READ moveOfferMessage CONSTANT)
    Q_PROPERTY(QString moveOfferText READ moveOfferText NOTIFY moveOfferChanged)
    // The failure dialog after a move: its text, "" while none is shown.
    Q_PROPERTY(QString moveFailure READ moveFailure NOTIFY moveOfferChanged)

public:
    struct Config {
        // The per-user install folder (expanded) and the system one.
        QString userInstallFolder;
        QString systemInstallFolder = QStringLiteral("/opt/vantile");
        // The Ed25519 key releases are signed with: 32 bytes; empty means nothing installs.
        QByteArray publicKey;
        // Where the per-user desktop entry goes.
        QString applicationsFolder;
        // The folder of the running executable (a tree's "bin").
        QString executableFolder;
        // The folder exchange (tests give one that cannot exchange).
        std::shared_ptr<const FolderSwap> swap;
        // The Trash step of the move.
        std::function<bool(const QString&)> moveToTrash;

        // The deployment's values, the running executable and the system steps.
        static Config standard();
    };

    explicit Installer(QObject* parent = nullptr);
    explicit Installer(Config config, QObject* parent = nullptr);
    ~Installer() override;

    const Config& config() const { return m_config; }

    // The running install tree: the folder above the executable's when it holds the marker.
    std::optional<QString> runningTree() const;
    // Where the application is to live: the running tree when it is the per-user or the system
    // install folder, otherwise the per-user install folder.
    QString installLocation() const;

    // Installs the release archive at `archive` (its SHA-256 in hex, the release's version and
    // signature) as the tree `target`. Blocking: run it on a worker. Throws InstallError: notOurs
    // when the signature does not verify (checked before anything is unpacked), cannotWrite when
    // the target's folder cannot be written or the swap fails, mountFailed when the archive
    // cannot be read or an entry is refused, noApp when it holds no tree.
    void install(const QString& archive, const QByteArray& sha256Hex, const QString& version,
                 const QString& signatureBase64, const QString& target) const;

    // Starts `tree`'s relaunch helper for this process and `tree`'s executable; 0.4 s later the
    // application quits. False when the helper could not start.
    virtual bool relaunch(const QString& tree);
    // The same for the running copy (the settings' relaunch): its helper and executable.
    Q_INVOKABLE bool relaunchRunning();

    // Whether the move offer is due: the running copy is a tree that is not the install
    // location, the user has not declined for good and the launch is not a test launch.
    bool moveOfferDue(const QStringList& arguments) const;
    // Shows the move offer when due and awaits the answer; a move copies the running tree into
    // the install location, writes the desktop entry, moves the old tree to the Trash and
    // relaunches. A failure is shown in a second dialog, which is awaited too.
    QCoro::Task<> offerMoveToApplicationsIfNeeded(QStringList arguments);

    // The offer's answer from its dialog; the failure dialog's close.
    Q_INVOKABLE void answerMoveOffer(bool move, bool dontAskAgain);
    Q_INVOKABLE void dismissMoveFailure();

    bool moveOfferShown() const { return m_moveOfferShown; }
    static QString moveOfferMessage();
    QString moveOfferText() const { return m_moveOfferText; }
    QString moveFailure() const { return m_moveFailure; }
    // The offer's text for a tree inside the folder named `folderName`.
    static QString moveOfferTextFor(const QString& folderName);
    // What the failure dialog says when the helper cannot start after the move.
    static QString movedButNotRelaunched();

    // Copies the tree into `location`, swapping it with what is there (blocking). Empty on
    // success, else why not.
    QString moveTree(const QString& tree, const QString& location) const;

    // For the views' tests: the offer for a tree in `folderName`, the failure dialog with `text`.
    void showMoveOfferForTesting(const QString& folderName);
    void showMoveFailureForTesting(const QString& text);

Q_SIGNALS:
    void moveOfferChanged();
    void moveOfferAnswered(bool move, bool dontAskAgain);
    void moveFailureDismissed();

private:
    QCoro::Task<> showMoveFailure(QString text);

    Config m_config;
    bool m_moveOfferShown = false;
    QString m_moveOfferText;
    QString m_moveFailure;
};
