#pragma once

#include "browse/ScreenPresence.h"
#include "models/Cancellation.h"
#include "settings/SettingsFolders.h"
#include "settings/SettingsPanes.h"
#include "settings/SettingsSections.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class CommandLineTool;
class QThreadPool;
class LibraryStore;
class Updater;

// The settings window's view state and the rules of its panes. One is made with each window:
// the external player's choice and the television switches are read then, once; the switches,
// the credential and the artwork size are read again each time the window comes on screen
// (onScreen turning true). Every control writes through at once, to the store or the user
// defaults; nothing is saved on close. What the panes show from the store (folders, scan
// phase, catalogue, the player's name, the indexed files) follows the store while it is open.
class SettingsState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY onScreenChanged)
    Q_PROPERTY(QObject* updater READ updater WRITE setUpdater NOTIFY updaterChanged)
    Q_PROPERTY(SettingsSectionModel* sections READ sections CONSTANT)

    // View state.
    Q_PROPERTY(QString keyDraft READ keyDraft WRITE setKeyDraft NOTIFY keyDraftChanged)
    Q_PROPERTY(bool verifying READ verifying NOTIFY verifyingChanged)
    Q_PROPERTY(bool hasVerifyResult READ hasVerifyResult NOTIFY verifyResultChanged)
    Q_PROPERTY(QString verifyResult READ verifyResultText NOTIFY verifyResultChanged)
    Q_PROPERTY(bool verifyWorked READ verifyWorked NOTIFY verifyResultChanged)
    Q_PROPERTY(qint64 cacheSize READ cacheSize NOTIFY cacheSizeChanged)
    Q_PROPERTY(bool autoMark READ autoMark WRITE setAutoMark NOTIFY autoMarkChanged)
    Q_PROPERTY(bool autoplayNext READ autoplayNext WRITE setAutoplayNext NOTIFY autoplayNextChanged)
    Q_PROPERTY(bool rewindCaptions READ rewindCaptions WRITE setRewindCaptions NOTIFY rewindCaptionsChanged)
    Q_PROPERTY(bool inApp READ inApp WRITE setInApp NOTIFY inAppChanged)
    Q_PROPERTY(bool external READ external WRITE setExternal NOTIFY externalChanged)
    Q_PROPERTY(bool autoUpdate READ autoUpdate WRITE setAutoUpdate NOTIFY autoUpdateChanged)
    Q_PROPERTY(bool titleLogos READ titleLogos WRITE setTitleLogos NOTIFY titleLogosChanged)
    Q_PROPERTY(bool backdrops READ backdrops WRITE setBackdrops NOTIFY backdropsChanged)
    Q_PROPERTY(QString uiStyle READ uiStyle WRITE setUiStyle NOTIFY uiStyleChanged)
    Q_PROPERTY(bool showingAcknowledgements READ showingAcknowledgements WRITE setShowingAcknowledgements
                   NOTIFY showingAcknowledgementsChanged)
    Q_PROPERTY(bool preferLocal READ preferLocal WRITE setPreferLocal NOTIFY preferLocalChanged)
    Q_PROPERTY(
        bool showingAdvanced READ showingAdvanced WRITE setShowingAdvanced NOTIFY showingAdvancedChanged)
    Q_PROPERTY(
        QString externalChoice READ externalChoice WRITE setExternalChoice NOTIFY externalChoiceChanged)
    Q_PROPERTY(bool crtLayout READ crtLayout WRITE setCrtLayout NOTIFY crtChanged)
    Q_PROPERTY(bool crtVideo READ crtVideo WRITE setCrtVideo NOTIFY crtChanged)
    Q_PROPERTY(bool crtSD READ crtSD WRITE setCrtSD NOTIFY crtChanged)
    Q_PROPERTY(bool crtInterlace READ crtInterlace WRITE setCrtInterlace NOTIFY crtChanged)
    Q_PROPERTY(QString defaultCrop READ defaultCrop WRITE setDefaultCrop NOTIFY crtChanged)

    // Read from the store on every render.
    Q_PROPERTY(QString appearance READ appearance NOTIFY appearanceChanged)
    Q_PROPERTY(QVariantList appearances READ appearances CONSTANT)
    Q_PROPERTY(SettingsFolderModel* folders READ folders CONSTANT)
    Q_PROPERTY(SettingsFolderModel* offlineFolders READ offlineFolders CONSTANT)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
    Q_PROPERTY(bool rescanEnabled READ rescanEnabled NOTIFY rescanEnabledChanged)
    Q_PROPERTY(QString offlineCountText READ offlineCountText NOTIFY offlineCountTextChanged)
    Q_PROPERTY(QString metadataSource READ metadataSource NOTIFY metadataSourceChanged)
    Q_PROPERTY(QVariantList sourceCards READ sourceCards CONSTANT)
    Q_PROPERTY(QString credentialBadge READ credentialBadge NOTIFY metadataSourceChanged)
    Q_PROPERTY(QString credentialNote READ credentialNote NOTIFY metadataSourceChanged)
    Q_PROPERTY(bool keyInUse READ keyInUse NOTIFY keyInUseChanged)
    Q_PROPERTY(bool canVerify READ canVerify NOTIFY canVerifyChanged)
    Q_PROPERTY(QVariantList externalChoices READ externalChoices NOTIFY externalChoicesChanged)
    Q_PROPERTY(int externalChoiceIndex READ externalChoiceIndex NOTIFY externalChoiceChanged)
    Q_PROPERTY(QString alwaysPlayInLabel READ alwaysPlayInLabel NOTIFY alwaysPlayInLabelChanged)
    Q_PROPERTY(QString markedCaption READ markedCaption CONSTANT)

    // Updates pane: the running version, the status line and whether a check runs.
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)
    Q_PROPERTY(QString updateStatus READ updateStatus NOTIFY updateStateChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY updateStateChanged)

    // Command line pane, over the tool (the application's CommandLineTool singleton, or a test's):
    // the row by status (SettingsPanes::CommandLineRow's fields), the install's error, the PATH
    // note after an install, the question before replacing something else, and whether an
    // install runs (both buttons are off then).
    Q_PROPERTY(QObject* commandLine READ commandLine WRITE setCommandLine NOTIFY commandLineChanged)
    Q_PROPERTY(QVariantMap cliRow READ cliRow NOTIFY cliChanged)
    Q_PROPERTY(QString manualCommand READ manualCommand NOTIFY cliChanged)
    Q_PROPERTY(QString cliDescription READ cliDescription NOTIFY commandLineChanged)
    Q_PROPERTY(bool cliBusy READ cliBusy NOTIFY cliChanged)
    Q_PROPERTY(bool hasCliError READ hasCliError NOTIFY cliChanged)
    Q_PROPERTY(QString cliError READ cliErrorText NOTIFY cliChanged)
    Q_PROPERTY(QString cliNote READ cliNote NOTIFY cliChanged)
    Q_PROPERTY(QString cliQuestion READ cliQuestion NOTIFY cliChanged)

    // Advanced pane: the crop picker's options and current row, and the relaunch row.
    Q_PROPERTY(QVariantList cropOptions READ cropOptions NOTIFY crtChanged)
    Q_PROPERTY(int cropIndex READ cropIndex NOTIFY crtChanged)
    Q_PROPERTY(bool showsRelaunch READ showsRelaunch NOTIFY crtChanged)
    // What "Relaunch Vantile" calls: an object with relaunchRunning() (the application's
    // installer, or a test's).
    Q_PROPERTY(QObject* installer READ installer WRITE setInstaller NOTIFY installerChanged)

public:
    explicit SettingsState(QObject* parent = nullptr);
    explicit SettingsState(LibraryStore* store, QObject* parent = nullptr);
    ~SettingsState() override;

    // Where the artwork size is measured (the global pool when none; a test holds its own).
    void setMeasuringPool(QThreadPool* pool) { m_measuringPool = pool; }
    // The values the relaunch row compares with; the process's launch values when not given.
    void setLaunchSwitches(const SettingsPanes::CrtSwitches& switches);

    // The page that hands out TMDB keys.
    static QUrl tmdbKeyPage();
    // "No folders yet." without offline folders, else the count and " files indexed.".
    static QString offlineCountText(bool hasFolders, qint64 indexed);
    static QString externalChoiceRaw(const LibraryStore& store);

    bool onScreen() const { return m_presence.onScreen(); }
    void setOnScreen(bool on);
    // The application's updater (an Updater); none: the user default is read directly.
    QObject* updater() const { return m_updater; }
    void setUpdater(QObject* updater);
    SettingsSectionModel* sections() const { return m_sections; }

    const QString& keyDraft() const { return m_keyDraft; }
    // Stores the text as the credential, unchanged, on every edit.
    void setKeyDraft(const QString& text);
    bool verifying() const { return m_verifying; }
    bool hasVerifyResult() const { return m_verifyResult.has_value(); }
    const std::optional<QString>& verifyResult() const { return m_verifyResult; }
    QString verifyResultText() const { return m_verifyResult.value_or(QString()); }
    bool verifyWorked() const;
    qint64 cacheSize() const { return m_cacheSize; }
    bool autoMark() const { return m_autoMark; }
    void setAutoMark(bool on);
    bool autoplayNext() const { return m_autoplayNext; }
    void setAutoplayNext(bool on);
    bool rewindCaptions() const { return m_rewindCaptions; }
    void setRewindCaptions(bool on);
    bool inApp() const { return m_inApp; }
    void setInApp(bool on);
    bool external() const { return m_external; }
    void setExternal(bool on);
    bool autoUpdate() const { return m_autoUpdate; }
    void setAutoUpdate(bool on);
    bool titleLogos() const { return m_titleLogos; }
    void setTitleLogos(bool on);
    bool backdrops() const { return m_backdrops; }
    void setBackdrops(bool on);
    const QString& uiStyle() const { return m_uiStyle; }
    void setUiStyle(const QString& style);
    bool showingAcknowledgements() const { return m_showingAcknowledgements; }
    void setShowingAcknowledgements(bool on);
    bool preferLocal() const { return m_preferLocal; }
    void setPreferLocal(bool on);
    bool showingAdvanced() const { return m_showingAdvanced; }
    void setShowingAdvanced(bool on);
    const QString& externalChoice() const { return m_externalChoice; }
    // The picker's change: sets the store's player; "custom" asks for an application and then
    // shows the player in force, so a cancelled panel puts the picker back.
    void setExternalChoice(const QString& raw);
    bool crtLayout() const { return m_crtLayout; }
    void setCrtLayout(bool on);
    bool crtVideo() const { return m_crtVideo; }
    void setCrtVideo(bool on);
    bool crtSD() const { return m_crtSD; }
    void setCrtSD(bool on);
    bool crtInterlace() const { return m_crtInterlace; }
    void setCrtInterlace(bool on);
    const QString& defaultCrop() const { return m_defaultCrop; }
    void setDefaultCrop(const QString& raw);

    QString appearance() const;
    static QVariantList appearances();
    SettingsFolderModel* folders() const { return m_folders; }
    SettingsFolderModel* offlineFolders() const { return m_offline; }
    bool scanning() const;
    bool rescanEnabled() const;
    QString offlineCountText() const;
    QString metadataSource() const;
    static QVariantList sourceCards();
    QString credentialBadge() const;
    QString credentialNote() const;
    bool keyInUse() const;
    bool canVerify() const { return !m_keyDraft.isEmpty() && !m_verifying; }
    QVariantList externalChoices() const;
    int externalChoiceIndex() const;
    QString alwaysPlayInLabel() const;
    static QString markedCaption();

    static QString currentVersion();
    QString updateStatus() const;
    bool checking() const;
    Q_INVOKABLE void checkNow();

    QObject* commandLine() const;
    void setCommandLine(QObject* tool);
    QVariantMap cliRow() const;
    QString manualCommand() const;
    QString cliDescription() const;
    bool cliBusy() const;
    bool hasCliError() const { return m_cliError.has_value(); }
    QString cliErrorText() const { return m_cliError.value_or(QString()); }
    QString cliNote() const { return m_cliNote; }
    QString cliQuestion() const { return m_cliQuestion; }
    // Install makes the link, or asks first when something else is there (cliQuestion);
    // replaceTool() answers yes, keepTool() no. Remove takes our link away.
    Q_INVOKABLE void installTool();
    Q_INVOKABLE void replaceTool();
    Q_INVOKABLE void keepTool();
    Q_INVOKABLE void removeTool();

    // "Clear artwork cache": empties the cache on a worker, then shows 0. A measurement started
    // before the clear that ends after it is dropped.
    Q_INVOKABLE void clearCache();
    // The same, awaited by a test.
    QCoro::Task<> runClearCache();

    QVariantList cropOptions() const;
    int cropIndex() const;
    bool showsRelaunch() const;
    QObject* installer() const { return m_installer; }
    void setInstaller(QObject* installer);
    // "Relaunch Vantile": the installer's relaunchRunning().
    Q_INVOKABLE void relaunch();

    // The feedback forms, told the library's source as it is at the click.
    QString feedbackSource() const;
    Q_INVOKABLE void reportBug() const;
    Q_INVOKABLE void requestFeature() const;

    // Appearance pills, source cards, folder buttons.
    Q_INVOKABLE void chooseAppearance(const QString& raw);
    Q_INVOKABLE void chooseSource(const QString& raw);
    Q_INVOKABLE void addFolder();
    Q_INVOKABLE void removeFolder(const QString& path);
    Q_INVOKABLE void rescan();
    Q_INVOKABLE void addOfflineFolder();
    Q_INVOKABLE void removeOfflineFolder(const QString& path);
    // "Verify key": one test of the credential in the field; ends in verifyResult.
    Q_INVOKABLE void verify();
    Q_INVOKABLE void openKeyPage() const;

    // The on-appear step (onScreen does it).
    void appear();
    // The verification itself; a test awaits it.
    QCoro::Task<> runVerify();

    void classBegin() override { m_presence.classBegin(); }
    void componentComplete() override { m_presence.componentComplete(); }

Q_SIGNALS:
    void onScreenChanged();
    void updaterChanged();
    void keyDraftChanged();
    void verifyingChanged();
    void verifyResultChanged();
    void cacheSizeChanged();
    void autoMarkChanged();
    void autoplayNextChanged();
    void rewindCaptionsChanged();
    void inAppChanged();
    void externalChanged();
    void autoUpdateChanged();
    void titleLogosChanged();
    void backdropsChanged();
    void uiStyleChanged();
    void showingAcknowledgementsChanged();
    void preferLocalChanged();
    void showingAdvancedChanged();
    void externalChoiceChanged();
    void crtChanged();
    void appearanceChanged();
    void scanningChanged();
    void rescanEnabledChanged();
    void offlineCountTextChanged();
    void metadataSourceChanged();
    void keyInUseChanged();
    void canVerifyChanged();
    void externalChoicesChanged();
    void alwaysPlayInLabelChanged();
    void updateStateChanged();
    void commandLineChanged();
    void cliChanged();
    void installerChanged();

private:
    template <class T> bool assign(T& field, const T& value, void (SettingsState::*changed)());
    static QCoro::Task<> measureCache(QPointer<SettingsState> self, quint64 generation, QThreadPool* pool);
    void installFinished(int outcome, const QString& message);
    void setCliError(const std::optional<QString>& text);
    static QCoro::Task<> chooseCustomPlayer(QPointer<SettingsState> self, QPointer<LibraryStore> store);
    void setVerifying(bool on);
    void setVerifyResult(const std::optional<QString>& text);
    void setCacheSize(qint64 bytes);
    void refreshFolders();
    void refreshOffline();
    void refreshPhase();
    // The labels that name the player, told only when they change.
    void refreshPlayerNames();

    QPointer<LibraryStore> m_store;
    QPointer<QObject> m_updater;
    QPointer<CommandLineTool> m_commandLine;
    QPointer<QObject> m_installer;
    SettingsPanes::CrtSwitches m_launch;
    // Bumped by every clear: a measurement of an older one is stale.
    quint64 m_cacheGeneration = 0;
    QThreadPool* m_measuringPool = nullptr;
    QString m_cliNote;
    QString m_cliQuestion;
    SettingsSectionModel* m_sections = nullptr;
    SettingsFolderModel* m_folders = nullptr;
    SettingsFolderModel* m_offline = nullptr;
    ScreenPresence m_presence{[this] { appear(); }, [] {}};
    CancelToken m_verifyRun;
    bool m_scanning = false;
    bool m_rescanEnabled = false;
    QString m_offlineCountText;
    bool m_keyInUse = false;
    QString m_customLabel = QStringLiteral("Other…");
    QString m_playerName;

    // In the order of the window's members.
    QString m_keyDraft;
    bool m_verifying = false;
    std::optional<QString> m_verifyResult;
    qint64 m_cacheSize = 0;
    bool m_autoMark = true;
    bool m_autoplayNext = true;
    bool m_rewindCaptions = true;
    bool m_inApp = true;
    bool m_external = false;
    bool m_autoUpdate = true;
    bool m_titleLogos = false;
    bool m_backdrops = true;
    QString m_uiStyle = QStringLiteral("classic");
    bool m_showingAcknowledgements = false;
    bool m_preferLocal = false;
    bool m_showingAdvanced = false;
    QString m_externalChoice;
    bool m_crtLayout = false;
    bool m_crtVideo = false;
    bool m_crtSD = false;
    bool m_crtInterlace = false;
    QString m_defaultCrop;
    std::optional<QString> m_cliError;
};
