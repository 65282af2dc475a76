#pragma once

#include "plex/PlexAccount.h"
#include "store/FileChooser.h"
#include "store/StoreTypes.h"
#include "updates/Installer.h"
#include "updates/Ticket.h"
#include "updates/Updater.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class LibraryStore;
class PlayerHooks;
class QJSEngine;
class QQmlEngine;

// What the main window's views ask of the application beyond the store: the menu commands, the
// launch offers, the open panels (as the store's file chooser) and the requests for windows.
//
// In QML it is the singleton Shell of Vantile.App.
class Shell : public QObject, public FileChooser {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Updater* updater READ updater CONSTANT)
    Q_PROPERTY(Ticket* ticket READ ticket CONSTANT)
    // Set once by the application before the first view.
    Q_PROPERTY(Installer* installer READ installer CONSTANT)
    Q_PROPERTY(PlexAccount* plexAccount READ plexAccount CONSTANT)
    Q_PROPERTY(bool playerHasWindow READ playerHasWindow NOTIFY playerWindowChanged)
    // The metadata catalogue's name: "Automatic", "Cinemeta", "TVmaze" or "TMDB".
    Q_PROPERTY(QString metadataSourceName READ metadataSourceName NOTIFY metadataSourceNameChanged)
    // The store's sheet and alert fields QML cannot read as they are.
    Q_PROPERTY(bool hasNewFolderRequest READ hasNewFolderRequest NOTIFY newFolderRequestChanged)
    Q_PROPERTY(bool matchPickerEntryExists READ matchPickerEntryExists NOTIFY matchPickerChanged)
    Q_PROPERTY(bool hasPlaybackProblem READ hasPlaybackProblem NOTIFY playbackProblemChanged)
    Q_PROPERTY(QString playbackProblemTitle READ playbackProblemTitle NOTIFY playbackProblemChanged)
    // The label of the playback-problem alert's action: "Open in Default Player" for a local
    // file, "Open in " + the chosen player for a server file it can take, else "Choose a Player…".
    Q_PROPERTY(QString playbackProblemAction READ playbackProblemAction NOTIFY playbackProblemChanged)
    // The store has library folders (rescanning needs some).
    Q_PROPERTY(bool hasFolders READ hasFolders NOTIFY foldersChanged)
    // Connectivity::isOffline of the shared monitor.
    Q_PROPERTY(bool connectivityOffline READ connectivityOffline NOTIFY connectivityOfflineChanged)
    // The line the window shows after an open panel could not be shown; empty otherwise.
    Q_PROPERTY(QString panelProblem READ panelProblem NOTIFY panelProblemChanged)

public:
    Shell(LibraryStore* store, Updater* updater, Ticket* ticket, PlexAccount* plexAccount,
          PlayerHooks* player, QObject* parent = nullptr);

    static void setInstance(Shell* shell);
    static Shell* instance();
    static Shell* create(QQmlEngine*, QJSEngine*);

    Updater* updater() const { return m_updater; }
    Ticket* ticket() const { return m_ticket; }
    Installer* installer() const { return m_installer; }
    void setInstaller(Installer* installer) { m_installer = installer; }
    // The settings' "Relaunch Vantile": the running copy's relaunch; false when it cannot start.
    Q_INVOKABLE bool relaunchRunning();
    PlexAccount* plexAccount() const { return m_plexAccount; }
    bool playerHasWindow() const;
    bool connectivityOffline() const;
    bool hasFolders() const;
    bool hasNewFolderRequest() const;
    // The match picker's sheet: its id names a library title.
    bool matchPickerEntryExists() const;
    bool hasPlaybackProblem() const;
    QString playbackProblemTitle() const;
    Q_INVOKABLE void clearNewFolderRequest();
    Q_INVOKABLE void clearPlaybackProblem();
    QString playbackProblemAction() const;
    // The action: the file to another player (the store's openInExternalPlayer), or the
    // settings where a player is chosen.
    Q_INVOKABLE void actOnPlaybackProblem();
    QString metadataSourceName() const;

    // ---- menu commands
    Q_INVOKABLE void checkForUpdates();
    // Asks the root view for the ticket window (the menu command "Your Ticket…").
    Q_INVOKABLE void showTicketWindow() { Q_EMIT showTicketWindowRequested(); }
    // The feedback form in the browser (BugReport); kind "bug" or "feature".
    Q_INVOKABLE void openFeedback(const QString& kind, const QString& source);
    Q_INVOKABLE void openChangelog();
    // The source the feedback items name: "Plex" or "Local folders".
    Q_INVOKABLE QString feedbackSource() const;
    Q_INVOKABLE void reloadLibrary();
    Q_INVOKABLE void addFolder();
    Q_INVOKABLE void setSortOrder(StoreEnums::SortOrder order);
    Q_INVOKABLE void setLibrarySource(StoreEnums::LibrarySource source);
    // The menu's label of a source: "Local files" or "Plex server", with " ✓" for the current one.
    Q_INVOKABLE QString sourceLabel(StoreEnums::LibrarySource source) const;
    Q_INVOKABLE void setPlayFullScreen(bool on);
    Q_INVOKABLE void shrinkPlayerToMini();
    Q_INVOKABLE void closePlayer();

    // ---- welcome page: the folder chooser, then the first scan when folders were added.
    Q_INVOKABLE void chooseLibraryFolder();

    // ---- launch offers
    // The what's-new sheet is due for the running version (WhatsNew::shouldShow).
    Q_INVOKABLE bool whatsNewDue() const;
    // The ticket offer: true (and "ticketWelcomed" set) when the library is configured, the
    // ticket is to be welcomed and neither the what's-new nor the settings sheet is up.
    Q_INVOKABLE bool takeTicketOffer(bool showingWhatsNew);

    // ---- open panels (the store's file chooser)
    // Each panel starts in the folder chosen last (a file's folder for files), else in the
    // user's home folder.
    QCoro::Task<QList<QUrl>> choose(Panel panel) override;
    // The view's answer to folderPanelRequested/filePanelRequested; empty when cancelled.
    Q_INVOKABLE void answerPanel(const QList<QUrl>& chosen);
    // The view shows the panel asked for.
    Q_INVOKABLE void panelShown();
    // The view could not show the panel asked for (`reason` goes to the log): the window says
    // so, and the panel answers with nothing.
    Q_INVOKABLE void panelFailed(const QString& reason);
    QString panelProblem() const { return m_panelProblem; }

Q_SIGNALS:
    void showTicketWindowRequested();
    void raiseWindow();
    void playerWindowChanged();
    void connectivityOfflineChanged();
    void foldersChanged();
    void newFolderRequestChanged();
    void matchPickerChanged();
    void playbackProblemChanged();
    void metadataSourceNameChanged();
    void panelProblemChanged();
    void folderPanelRequested(const QString& prompt, const QString& message, const QUrl& folder);
    void filePanelRequested(const QString& prompt, const QString& message, const QStringList& nameFilters,
                            bool multiple, const QUrl& folder);
    void panelAnswered(const QList<QUrl>& chosen);

private:
    QPointer<LibraryStore> m_store;
    QPointer<Updater> m_updater;
    QPointer<Ticket> m_ticket;
    QPointer<Installer> m_installer;
    QPointer<PlexAccount> m_plexAccount;
    PlayerHooks* m_player = nullptr;
    bool m_panelOpen = false;
    bool m_panelForFolders = true;
    QUrl m_lastFolder;
    QString m_panelProblem;
};
