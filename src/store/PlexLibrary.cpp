// The Plex library's state, and the store's Plex section: the host it gives the Plex library
// and the store functions that forward to it.

#include "store/PlexLibrary.h"

#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"
#include "store/StoreInternal.h"
#include "store/StoreSecrets.h"

#include <QUrl>

#include <utility>

// Keeps the Plex library's client settings, reconnecting flag and refresh time, and ties it to the
// store. makePlexLibrary() fills a host with callbacks through which PlexLibrary reads settings
// and commits a loaded library, and passes its two change signals on as the store's own. reload()
// picks the source: the server, the document already held, or a new scan. The forwarding functions
// use m_plex unchecked, so it must be set before they are called.
VANTILE_LOCAL_LOG(lcPlexLibrary, "plex-load")

PlexLibrary::PlexLibrary(Host host, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_lastRefresh(distantPast()) {}

PlexLibrary::~PlexLibrary() = default;

// Built anew on each call, so a changed address or token takes effect with the next one. The
// address is checked first; without a usable one the stored token is not read.
std::optional<PlexClient> PlexLibrary::client() const {
    const QString base = m_host.baseURL();
    if (base.isEmpty() || !QUrl(base).isValid()) return std::nullopt;
    const QString token = StoreSecrets::read(StoreSecrets::plexTokenAccount).value_or(QString());
    if (token.isEmpty()) return std::nullopt;
    return PlexClient(base, token);
}

void PlexLibrary::forgetLastRefresh() {
    m_lastRefresh = distantPast();
}

void PlexLibrary::setReconnecting(bool on) {
    if (m_reconnecting == on) return;
    m_reconnecting = on;
    Q_EMIT reconnectingChanged();
}

void PlexLibrary::setLastRefresh(const QDateTime& date) {
    // An equal date emits nothing. Otherwise the field is set before the signal, so a slot reading
    // lastRefresh() gets the new date.
    if (m_lastRefresh == date) return;
    m_lastRefresh = date;
    Q_EMIT lastRefreshChanged();
}

// ---- the store's Plex section

std::unique_ptr<PlexLibrary> LibraryStore::makePlexLibrary() {
    PlexLibrary::Host host;
    // These callbacks capture the store, so it must outlive the PlexLibrary that holds them.
    host.now = [this] { return now(); };
    host.plexSource = [this] { return m_librarySource == LibrarySource::Plex; };
    host.demoMode = [this] { return demoMode(); };
    host.baseURL = [this] { return plexBaseURL(); };
    host.setBaseURL = [this](const QString& address) { setPlexBaseURL(address); };
    host.tokenChanged = [this] { setConfigurationRevision(m_configurationRevision + 1); };
    // The explicit return type matters: without it the lambda would return a copy, and the host's
    // reference would dangle.
    host.phase = [this]() -> const Phase& { return m_phase; };
    host.setPhase = [this](const Phase& phase) { setPhase(phase); };
    host.document = [this]() -> const LibraryDocument& { return m_document; };
    host.hasEntries = [this] { return !m_entries.isEmpty(); };
    host.commit = [this](LibraryDocument document) {
        // Read before the document is moved from. A document without a scan time counts as loaded
        // now.
        const QDateTime loadedAt = document.lastScan.value_or(now());
        // Stays in scope for all the steps below; the finished phase comes last, once the titles
        // are rebuilt.
        AnimatedChange animated(*this, Animation::Smooth);
        setDocument(std::move(document));
        rebuildEntries();
        setPhase(Phase::finished(loadedAt));
    };
    host.loaded = [this] {
        reconcileWishlist();
        warmArtwork();
    };
    host.indexLocalCopies = [this] { indexLocalCopies(); };

    auto plex = std::make_unique<PlexLibrary>(std::move(host));
    connect(plex.get(), &PlexLibrary::reconnectingChanged, this, &LibraryStore::reconnectingPlexChanged);
    connect(plex.get(), &PlexLibrary::lastRefreshChanged, this, &LibraryStore::lastPlexRefreshChanged);
    return plex;
}

PlexLibrary& LibraryStore::plex() {
    return *m_plex;
}

const PlexLibrary& LibraryStore::plex() const {
    return *m_plex;
}

std::optional<PlexClient> LibraryStore::plexClient() const {
    return m_plex->client();
}

void LibraryStore::setPlexAccountService(const QString& base) {
    m_plex->setAccountService(base);
}

void LibraryStore::reloadDetached() {
    startDetached(reload(), lcPlexLibrary());
}

QCoro::Task<> LibraryStore::reload() {
    if (m_librarySource == LibrarySource::Plex) {
        co_await loadFromPlex();
        co_return;
    }
    // Titles already held are shown without a scan, with their own scan time or as idle when none
    // is recorded.
    if (!m_document.entries.isEmpty()) {
        rebuildEntries();
        setPhase(m_document.lastScan ? Phase::finished(*m_document.lastScan) : Phase::idle());
        co_return;
    }
    rescan();
}

QCoro::Task<> LibraryStore::loadFromPlex() {
    return m_plex->load();
}

QCoro::Task<> LibraryStore::reconnectPlexIfNeeded() {
    return m_plex->reconnectIfNeeded();
}
