/*
 * Holds the state and actions of a settings pane for a Plex server: signing in, picking or typing
 * a server, testing it and looking for stream settings that work. Account and store signals
 * rebuild the server rows, while the pane's own setters store a change and then signal it. Most
 * actions start a detached coroutine, and the longer ones follow the pane through a QPointer
 * because it may be destroyed while they wait. Test and finder results built from replies or
 * errors are masked before they are shown. The static functions near the top hold the rules and
 * texts and use no pane state.
 */
#include "settings/PlexSettings.h"

#include "net/MetadataError.h"
#include "net/Web.h"
#include "platform/DetachedTask.h"
#include "platform/core/DefaultsKeys.h"
#include "platform/core/Logging.h"
#include "platform/core/UserDefaults.h"
#include "plex/PlexServerListModel.h"
#include "plex/PlexTokenMask.h"
#include "store/LibraryStore.h"
#include "store/PlexLibrary.h"
#include "store/StoreSecrets.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

VANTILE_LOCAL_LOG(lcPlexSettings, "settings")

// ---- PlexServerRow, PlexServerRows

QString PlexServerRow::address() const {
    // The first connection is the one shown; any others matter only to isCurrent().
    if (server.connections.isEmpty()) return QStringLiteral("no reachable address");
    return server.connections.first().toString(QUrl::FullyEncoded);
}

QVariant PlexServerRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const PlexServerRow& row = rowAt(index.row());
    switch (role) {
    case ServerIDRole:
        return row.server.id;
    case Qt::DisplayRole:
    case NameRole:
        return row.server.name;
    case AddressRole:
        return row.address();
    case CurrentRole:
        return row.current;
    default:
        return {};
    }
}

QHash<int, QByteArray> PlexServerRows::roleNames() const {
    return {
        {ServerIDRole, "serverID"}, {NameRole, "name"}, {AddressRole, "address"}, {CurrentRole, "current"}};
}

QList<int> PlexServerRows::changedRoles(const PlexServerRow& before, const PlexServerRow& after) const {
    QList<int> roles;
    // data() answers both roles with the name, so both are reported, or a view that reads the
    // display role would keep the old one.
    if (before.server.name != after.server.name) roles << NameRole << Qt::DisplayRole;
    // Compares the shown address, so a change further down the connection list does not redraw the
    // row.
    if (before.address() != after.address()) roles << AddressRole;
    if (before.current != after.current) roles << CurrentRole;
    return roles;
}

// ---- the rules

PlexSettings::AccountBlock PlexSettings::blockFor(PlexAccount::StateKind state) {
    switch (state) {
    case PlexAccount::StateKind::Waiting:
        return CodePanel;
    case PlexAccount::StateKind::SignedIn:
        return ServerList;
    case PlexAccount::StateKind::SignedOut:
    case PlexAccount::StateKind::Failed:
        break;
    }
    // A failed sign-in offers the button again; its message comes separately from
    // accountFailure().
    return SignInButton;
}

bool PlexSettings::isCurrent(const PlexAccount::Server& server, const QString& savedServerID,
                             const QString& savedAddress) {
    // A matching id is enough, even when the saved address is no longer among the server's
    // connections.
    if (savedServerID == server.id) return true;
    // Every connection is tried, not just the one shown. The comparison is of exact text, so a
    // trailing slash on one side is enough to miss.
    for (const QUrl& connection : server.connections)
        if (connection.toString(QUrl::FullyEncoded) == savedAddress) return true;
    return false;
}

bool PlexSettings::isServerAddress(const QString& text) {
    // The strict parser refuses blanks and characters a URL cannot hold, which the tolerant one
    // would quietly encode; the scheme it reads is lower case.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return false;
    // A name with a port but no scheme, such as "nas:32400", is read as scheme "nas" and path
    // "32400", so it gets past the relative check and is refused here.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) return false;
    // "http:library" has an accepted scheme but no host, and is refused here.
    return !url.host().isEmpty();
}

QString PlexSettings::notAnAddressText() {
    return QStringLiteral("That doesn't look like a URL.");
}

QString PlexSettings::connectedText(const PlexClient::Identity& identity) {
    return QStringLiteral("Connected to ") + identity.displayName() + QLatin1Char('.');
}

QString PlexSettings::errorText(const std::exception_ptr& error) {
    try {
        // Rethrowing is the way to get at the type inside an exception_ptr. A null pointer throws
        // nothing and ends, like an exception of an unlisted type, at the general text below.
        if (error) std::rethrow_exception(error);
    } catch (const PlexClient::PlexError& e) {
        return e.errorDescription();
    } catch (const TransportError& e) {
        return TransportError::message(e.code());
    } catch (const DecodingError& e) {
        return DecodingError::message(e.kind());
    } catch (const MetadataError& e) {
        return e.errorDescription();
    } catch (...) {
    }
    return TransportError::message(TransportError::Code::unknown);
}

QString PlexSettings::noServerText() {
    return QStringLiteral("No Plex server configured.");
}

QString PlexSettings::noItemsText() {
    return QStringLiteral("No Plex items loaded yet — reload the library first.");
}

std::optional<QString> PlexSettings::testItemKey(const QList<MediaEntry>& entries) {
    static const QString prefix = QStringLiteral("plex:");
    for (const MediaEntry& entry : entries) {
        if (!entry.metaID || !entry.metaID->startsWith(prefix)) continue;
        // Only the first such title counts.
        QString key = *entry.metaID;
        // "plex:4711" gives the key "4711".
        key.remove(prefix);
        // An entry with nothing after the prefix ends the search; later entries are not tried.
        if (key.isEmpty()) return std::nullopt;
        return key;
    }
    return std::nullopt;
}

QString PlexSettings::finderHeading(const std::optional<PlexClient::TranscodeVariant>& variant) {
    if (!variant) return QStringLiteral("No parameter set was accepted by this server.");
    return QStringLiteral("Using “") + PlexClient::displayName(*variant) +
           QStringLiteral("” settings — playback should work now.");
}

QString PlexSettings::sourceDescription(StoreEnums::LibrarySource source) {
    // Here and in the two functions below, a source other than Plex gets the local-files text.
    if (source == LibrarySource::Plex)
        return QStringLiteral("Browse and play from a Plex Media Server. Artwork, ratings and episode guides "
                              "come from Plex itself.");
    return QStringLiteral("Scan a folder on this computer or an attached drive. Metadata is matched from "
                          "TVmaze, Cinemeta and TMDB.");
}

QString PlexSettings::sourceLabel(StoreEnums::LibrarySource source) {
    return source == LibrarySource::Plex ? QStringLiteral("Plex server") : QStringLiteral("Local files");
}

QString PlexSettings::sourceSymbol(StoreEnums::LibrarySource source) {
    return source == LibrarySource::Plex ? QStringLiteral("server.rack") : QStringLiteral("internaldrive");
}

// ---- the pane's state

PlexSettings::PlexSettings(LibraryStore* store, PlexAccount* account, QObject* parent)
    : QObject(parent), m_store(store ? store : LibraryStore::instance()),
      m_account(account ? account : PlexAccount::current()), m_rows(new PlexServerRows(this)) {
    // The shared store and account are used when none is passed in. Either may still be missing,
    // so the members test for null before using them.
    if (m_account) {
        connect(m_account, &PlexAccount::stateChanged, this, &PlexSettings::accountChanged);
        connect(m_account, &PlexAccount::busyChanged, this, &PlexSettings::accountChanged);
        connect(m_account, &PlexAccount::serversChanged, this, &PlexSettings::updateRows);
    }
    if (m_store) {
        // The saved address and server id change together with the configuration revision.
        connect(m_store, &LibraryStore::configurationRevisionChanged, this, [this] {
            updateRows();
            Q_EMIT savedAddressChanged();
        });
    }
    // The connections bring only later changes, so the rows are filled once here.
    updateRows();
}

PlexSettings::~PlexSettings() = default;

void PlexSettings::updateRows() {
    QList<PlexServerRow> rows;
    if (m_account) {
        // The saved id comes from the user defaults and the saved address from the store;
        // isCurrent() accepts either one.
        const QString savedID = UserDefaults::standard().get(DefaultsKeys::plexServerID);
        const QString saved = savedAddress();
        for (const PlexAccount::Server& server : m_account->servers())
            rows.append({server, isCurrent(server, savedID, saved)});
    }
    const int before = serverCount();
    m_rows->apply(rows);
    // Sent only when the number of servers changes. A changed name, address or current mark is
    // left to the model's own signals.
    if (before != serverCount()) Q_EMIT serversChanged();
}

PlexSettings::AccountBlock PlexSettings::accountBlock() const {
    // Without an account the pane looks signed out; the getters below likewise fall back to false
    // or an empty text.
    return m_account ? blockFor(m_account->stateKind()) : SignInButton;
}

bool PlexSettings::accountFailed() const {
    return m_account && m_account->stateKind() == PlexAccount::StateKind::Failed;
}

QString PlexSettings::accountFailure() const {
    return accountFailed() ? m_account->failureMessage() : QString();
}

bool PlexSettings::busy() const {
    return m_account && m_account->busy();
}

QString PlexSettings::code() const {
    return m_account ? m_account->pinCode() : QString();
}

QString PlexSettings::savedAddress() const {
    return m_store ? m_store->plexBaseURL() : QString();
}

void PlexSettings::setManualURL(const QString& text) {
    // Returning on equal text stops a field bound in both directions from echoing its own change.
    if (text == m_manualURL) return;
    m_manualURL = text;
    Q_EMIT manualChanged();
}

void PlexSettings::setManualToken(const QString& text) {
    if (text == m_manualToken) return;
    m_manualToken = text;
    Q_EMIT manualChanged();
}

void PlexSettings::setTesting(bool on, std::optional<QString> result) {
    // Read before the members change and compared again at the end, because a running test affects
    // whether another may start. manualChanged is what tells listeners about that.
    const bool enabled = canTest();
    if (on == m_testing && result == m_testResult) return;
    m_testing = on;
    m_testResult = std::move(result);
    Q_EMIT testChanged();
    if (enabled != canTest()) Q_EMIT manualChanged();
}

void PlexSettings::setDiagnosis(bool on, std::optional<QString> text, bool worked) {
    if (on == m_diagnosing && text == m_diagnosis && worked == m_diagnosisWorked) return;
    // All three values are set before the one signal, so a listener never sees a new text with an
    // old flag.
    m_diagnosing = on;
    m_diagnosis = std::move(text);
    m_diagnosisWorked = worked;
    Q_EMIT diagnosisChanged();
}

// ---- actions

void PlexSettings::loadFields() {
    // Replaces whatever has been typed. A token that isn't stored gives an empty field.
    setManualURL(savedAddress());
    setManualToken(StoreSecrets::read(StoreSecrets::plexTokenAccount).value_or(QString()));
}

void PlexSettings::chooseSource(StoreEnums::LibrarySource source) {
    // The store ignores the source it already has.
    if (m_store) m_store->setLibrarySource(source);
}

void PlexSettings::signIn() {
    // The busy check keeps a second sign-in from starting beside one that is running.
    if (m_account && !m_account->busy()) startDetached(m_account->signIn(), lcPlexSettings());
}

void PlexSettings::cancelSignIn() {
    if (m_account) m_account->cancelSignIn();
}

void PlexSettings::signOut() {
    if (m_account) m_account->signOut();
}

void PlexSettings::refreshServers() {
    if (m_account) startDetached(m_account->loadServers(), lcPlexSettings());
}

void PlexSettings::copyCode() {
    // The code is copied only while a sign-in is waiting for it; in other states the clipboard is
    // left as it was.
    if (!m_account || m_account->stateKind() != PlexAccount::StateKind::Waiting) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    clipboard->clear();
    clipboard->setText(m_account->pinCode());
}

void PlexSettings::openSignInPage() {
    if (!m_account || m_account->stateKind() != PlexAccount::StateKind::Waiting) return;
    if (m_account->signInUrl().isValid()) QDesktopServices::openUrl(m_account->signInUrl());
}

void PlexSettings::connectRow(int row) {
    // The number comes from the caller and the list may have shrunk since, so it is checked
    // against the current rows.
    if (row < 0 || row >= m_rows->rows().size()) return;
    // The lambda wraps the Task<bool> in a Task<> and drops the result. It takes the task as a
    // parameter and captures nothing, so the coroutine's frame owns all it needs after the lambda
    // itself is gone.
    startDetached(
        [](QCoro::Task<bool> task) -> QCoro::Task<> { co_await task; }(connectTo(m_rows->rows()[row].server)),
        lcPlexSettings());
}

QCoro::Task<bool> PlexSettings::connectTo(PlexAccount::Server server) {
    // This function is no coroutine and must still return a task, so a small one that yields false
    // is made on the spot.
    if (!m_store) return []() -> QCoro::Task<bool> { co_return false; }();
    const QString token = m_account ? m_account->token() : QString();
    return m_store->plex().connectTo(std::move(server), token);
}

void PlexSettings::useServer() {
    startDetached(runUseServer(), lcPlexSettings());
}

QCoro::Task<> PlexSettings::runUseServer() {
    if (!canUseServer() || !m_store) co_return;
    // The refusal is shown in the test result's place. Passing m_testing back keeps a test that is
    // still running marked as running.
    if (!isServerAddress(m_manualURL)) {
        // Nothing is saved, and no token goes anywhere.
        setTesting(m_testing, notAnAddressText());
        co_return;
    }
    co_await m_store->plex().useAddress(m_manualURL, m_manualToken);
}

void PlexSettings::test() {
    startDetached(runTest(), lcPlexSettings());
}

QCoro::Task<> PlexSettings::runTest() {
    if (!canTest()) return []() -> QCoro::Task<> { co_return; }();
    // The fields are passed by value, so typing during the test doesn't change what is tested.
    return testRun(QPointer<PlexSettings>(this), m_manualURL, m_manualToken);
}

QCoro::Task<> PlexSettings::testRun(QPointer<PlexSettings> self, QString url, QString token) {
    // No null check is needed before the first wait, as the pane has just made the call. Passing
    // no result clears the previous one.
    self->setTesting(true, std::nullopt);
    // Tested before a client is made, so the token isn't sent to something that is no server
    // address.
    if (!isServerAddress(url)) {
        self->setTesting(false, notAnAddressText());
        co_return;
    }
    QString result;
    try {
        const PlexClient::Identity identity = co_await PlexClient(url, token).identity();
        result = connectedText(identity);
    } catch (...) {
        result = errorText(std::current_exception());
    }
    // The wait is over and the pane may be gone, so the pointer is checked first. Success and
    // error texts both pass through the mask.
    if (self) self->setTesting(false, PlexTokenMask::masked(result));
}

void PlexSettings::reloadLibrary() {
    if (m_store) startDetached(m_store->loadFromPlex(), lcPlexSettings());
}

void PlexSettings::findStreamSettings() {
    startDetached(runFindStreamSettings(), lcPlexSettings());
}

QCoro::Task<> PlexSettings::runFindStreamSettings() {
    // One search at a time: a call during a running one returns a task that is already finished.
    if (m_diagnosing) return []() -> QCoro::Task<> { co_return; }();
    return findRun(QPointer<PlexSettings>(this), m_store);
}

QCoro::Task<> PlexSettings::findRun(QPointer<PlexSettings> self, QPointer<LibraryStore> store) {
    self->setDiagnosis(true, std::nullopt, false);
    // A missing store and a store without a client end in the same message. The client is kept in
    // the coroutine's own frame, so it lasts through the wait below.
    const std::optional<PlexClient> client = store ? store->plexClient() : std::nullopt;
    if (!client) {
        self->setDiagnosis(false, noServerText(), false);
        co_return;
    }
    // The store is known to exist here, since a client came from it, and nothing has been awaited
    // in between.
    const std::optional<QString> key = testItemKey(store->entries());
    if (!key) {
        self->setDiagnosis(false, noItemsText(), false);
        co_return;
    }
    const PlexClient::VariantProbe probe = co_await client->findWorkingVariant(*key);
    // The pane may have been closed while variants were being tried; the report is then dropped.
    if (!self) co_return;
    // The heading comes first, then a blank line and the probe's report, which is included whether
    // or not a variant worked.
    const QString text = finderHeading(probe.variant) + QStringLiteral("\n\n") + probe.report;
    self->setDiagnosis(false, PlexTokenMask::masked(text), probe.variant.has_value());
}
