#pragma once

#include "models/Library.h"
#include "models/ListDiff.h"
#include "plex/PlexAccount.h"
#include "plex/PlexClient.h"
#include "store/StoreTypes.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <optional>

class LibraryStore;

// One row of the account's server list as the library source pane shows it.
struct PlexServerRow {
    PlexAccount::Server server;
    bool current = false;

    // The address under the name: the first connection, or "no reachable address".
    QString address() const;
    bool operator==(const PlexServerRow&) const = default;
};

// The account's servers in its order, with the "current" mark: serverID, name, address, current.
class PlexServerRows : public DiffedListModel<PlexServerRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("PlexSettings makes it")

public:
    enum Role { ServerIDRole = Qt::UserRole + 1, NameRole, AddressRole, CurrentRole };
    Q_ENUM(Role)

    using DiffedListModel::DiffedListModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    void apply(const QList<PlexServerRow>& rows) { applyRows(rows); }

protected:
    QString rowID(const PlexServerRow& row) const override { return row.server.id; }
    QList<int> changedRoles(const PlexServerRow& before, const PlexServerRow& after) const override;
};

// The state and rules of the library source pane: the source tiles, the Plex account block, the
// server rows, the manual connection with its test, and the configured server's reload and
// stream-settings finder.
//
// Everything lasting goes through the store, the account and the keychain; the pane keeps the
// two manual fields and the outcomes of its last test and search. The tasks its buttons start
// are never cancelled by the pane and may end after it went: they then write nothing.
class PlexSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The account block shown for the account's state.
    Q_PROPERTY(AccountBlock accountBlock READ accountBlock NOTIFY accountChanged)
    Q_PROPERTY(bool accountFailed READ accountFailed NOTIFY accountChanged)
    Q_PROPERTY(QString accountFailure READ accountFailure NOTIFY accountChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY accountChanged)
    // The PIN as shown (upper case), and as the account holds it.
    Q_PROPERTY(QString codeText READ codeText NOTIFY accountChanged)
    Q_PROPERTY(QString code READ code NOTIFY accountChanged)
    Q_PROPERTY(PlexServerRows* servers READ servers CONSTANT)
    Q_PROPERTY(int serverCount READ serverCount NOTIFY serversChanged)

    Q_PROPERTY(QString manualURL READ manualURL WRITE setManualURL NOTIFY manualChanged)
    Q_PROPERTY(QString manualToken READ manualToken WRITE setManualToken NOTIFY manualChanged)
    Q_PROPERTY(bool canUseServer READ canUseServer NOTIFY manualChanged)
    Q_PROPERTY(bool canTest READ canTest NOTIFY manualChanged)
    Q_PROPERTY(bool testing READ testing NOTIFY testChanged)
    Q_PROPERTY(bool hasTestResult READ hasTestResult NOTIFY testChanged)
    Q_PROPERTY(QString testResult READ testResult NOTIFY testChanged)
    // The result begins with "Connected": shown in the secondary ink, else as a warning.
    Q_PROPERTY(bool testSucceeded READ testSucceeded NOTIFY testChanged)

    Q_PROPERTY(QString savedAddress READ savedAddress NOTIFY savedAddressChanged)
    Q_PROPERTY(bool diagnosing READ diagnosing NOTIFY diagnosisChanged)
    Q_PROPERTY(bool hasDiagnosis READ hasDiagnosis NOTIFY diagnosisChanged)
    Q_PROPERTY(QString diagnosis READ diagnosis NOTIFY diagnosisChanged)
    // The search found a working parameter set: shown in the secondary ink, else as a warning.
    Q_PROPERTY(bool diagnosisWorked READ diagnosisWorked NOTIFY diagnosisChanged)

public:
    enum AccountBlock { SignInButton, CodePanel, ServerList };
    Q_ENUM(AccountBlock)

    // `store` null: the application's store; `account` null: the application's account.
    explicit PlexSettings(QObject* parent = nullptr) : PlexSettings(nullptr, nullptr, parent) {}
    PlexSettings(LibraryStore* store, PlexAccount* account, QObject* parent = nullptr);
    ~PlexSettings() override;

    // ---- the rules

    static AccountBlock blockFor(PlexAccount::StateKind state);
    // Whether the row of `server` shows as current: its id is the saved server id, or one of its
    // addresses is the saved address character for character.
    static bool isCurrent(const PlexAccount::Server& server, const QString& savedServerID,
                          const QString& savedAddress);
    // Whether the typed text is an address the manual connection may use: an absolute http or
    // https URL with a host, as typed (no blanks around it).
    static bool isServerAddress(const QString& text);
    static QString notAnAddressText();
    // "Connected to " and the server's name and a full stop.
    static QString connectedText(const PlexClient::Identity& identity);
    // What a failed request shows: the fixed text of our own error types, never anything a
    // reply or the network layer made up.
    static QString errorText(const std::exception_ptr& error);

    // The finder's texts.
    static QString noServerText();
    static QString noItemsText();
    // The rating key of the test item: the first title whose metaID begins with "plex:", that
    // metaID without it; none when there is no such title or its key is empty.
    static std::optional<QString> testItemKey(const QList<MediaEntry>& entries);
    static QString finderHeading(const std::optional<PlexClient::TranscodeVariant>& variant);

    // The description shown under the tiles.
    Q_INVOKABLE static QString sourceDescription(StoreEnums::LibrarySource source);
    Q_INVOKABLE static QString sourceLabel(StoreEnums::LibrarySource source);
    Q_INVOKABLE static QString sourceSymbol(StoreEnums::LibrarySource source);

    // ---- state

    AccountBlock accountBlock() const;
    bool accountFailed() const;
    QString accountFailure() const;
    bool busy() const;
    QString code() const;
    QString codeText() const { return code().toUpper(); }
    PlexServerRows* servers() const { return m_rows; }
    int serverCount() const { return m_rows->rowCount(); }

    QString manualURL() const { return m_manualURL; }
    void setManualURL(const QString& text);
    QString manualToken() const { return m_manualToken; }
    void setManualToken(const QString& text);
    // Emptiness of the raw text: a field holding a blank counts as filled.
    bool canUseServer() const { return !m_manualURL.isEmpty() && !m_manualToken.isEmpty(); }
    bool canTest() const { return canUseServer() && !m_testing; }
    bool testing() const { return m_testing; }
    bool hasTestResult() const { return m_testResult.has_value(); }
    QString testResult() const { return m_testResult.value_or(QString()); }
    bool testSucceeded() const { return testResult().startsWith(QLatin1String("Connected")); }

    QString savedAddress() const;
    bool diagnosing() const { return m_diagnosing; }
    bool hasDiagnosis() const { return m_diagnosis.has_value(); }
    QString diagnosis() const { return m_diagnosis.value_or(QString()); }
    bool diagnosisWorked() const { return m_diagnosisWorked; }

    // ---- actions

    // The manual fields from the saved address and the keychain's token (empty when none).
    Q_INVOKABLE void loadFields();
    Q_INVOKABLE void chooseSource(StoreEnums::LibrarySource source);

    Q_INVOKABLE void signIn();
    Q_INVOKABLE void cancelSignIn();
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void refreshServers();
    // The PIN as the account holds it, on the clipboard as plain text.
    Q_INVOKABLE void copyCode();
    // The web sign-in page of the PIN, again, in the browser.
    Q_INVOKABLE void openSignInPage();

    // Connects to the server of a row with the account's token.
    Q_INVOKABLE void connectRow(int row);
    QCoro::Task<bool> connectTo(PlexAccount::Server server);
    // Saves the manual address and token and loads the library from there; an address that is
    // not one saves nothing and says so in the test line.
    Q_INVOKABLE void useServer();
    QCoro::Task<> runUseServer();
    // Tests the manual address and token.
    Q_INVOKABLE void test();
    QCoro::Task<> runTest();
    Q_INVOKABLE void reloadLibrary();
    // Looks for transcoder settings the configured server accepts.
    Q_INVOKABLE void findStreamSettings();
    QCoro::Task<> runFindStreamSettings();

Q_SIGNALS:
    void accountChanged();
    void serversChanged();
    void manualChanged();
    void testChanged();
    void savedAddressChanged();
    void diagnosisChanged();

private:
    static QCoro::Task<> testRun(QPointer<PlexSettings> self, QString url, QString token);
    static QCoro::Task<> findRun(QPointer<PlexSettings> self, QPointer<LibraryStore> store);
    void updateRows();
    void setTesting(bool on, std::optional<QString> result);
    void setDiagnosis(bool on, std::optional<QString> text, bool worked);

    QPointer<LibraryStore> m_store;
    QPointer<PlexAccount> m_account;
    PlexServerRows* m_rows;
    QString m_manualURL;
    QString m_manualToken;
    std::optional<QString> m_testResult;
    bool m_testing = false;
    std::optional<QString> m_diagnosis;
    bool m_diagnosisWorked = false;
    bool m_diagnosing = false;
};
