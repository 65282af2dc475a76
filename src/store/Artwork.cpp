// Artwork choices: custom posters and backdrops, backdrop framing (by hand and from the
// picture's salient region), and the warm-up of the image cache.

#include "artwork/ArtworkFocus.h"
#include "artwork/ImageCache.h"
#include "library/Persistence.h"
#include "net/WhenFinished.h"
#include "platform/core/UserDefaults.h"
#include "plex/PlexClient.h"
#include "store/ArtworkChoices.h"
#include "store/FileChooser.h"
#include "store/StoreInternal.h"
#include "store/StoreSecrets.h"

#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

// A stored reference as an address, with the saved server's token restored.
static std::optional<QUrl> resolveReference(const LibraryStore& store, const QString& reference) {
    // The token is passed as a function, so the secret store is read only when the reference
    // starts with the saved server's base address.
    return ArtworkChoices::resolve(reference, store.plexBaseURL(), [] {
        return StoreSecrets::read(StoreSecrets::plexTokenAccount).value_or(QString());
    });
}

std::optional<QUrl> LibraryStore::posterURL(const MediaEntry& entry) const {
    return ArtworkChoices::posterURL(m_customArtwork, entry, [this](const QString& reference) {
        return resolveReference(*this, reference);
    });
}

std::optional<QUrl> LibraryStore::backdropURL(const MediaEntry& entry) const {
    return ArtworkChoices::backdropURL(m_customBackdrops, entry, [this](const QString& reference) {
        return resolveReference(*this, reference);
    });
}

std::optional<QString> LibraryStore::posterReference(const MediaEntry& entry) const {
    // An address exists only when there is a reference, so the dereference below always has a
    // value. A chosen reference that cannot be resolved gives none here, just as posterURL() does.
    if (!posterURL(entry)) return std::nullopt;
    return ArtworkChoices::posterReference(m_customArtwork, entry)->text;
}

std::optional<QString> LibraryStore::backdropReference(const MediaEntry& entry) const {
    // As in posterReference(), having an address guarantees the reference used below.
    if (!backdropURL(entry)) return std::nullopt;
    return ArtworkChoices::backdropReference(m_customBackdrops, entry)->text;
}

QStringList LibraryStore::backdropOptions(const MediaEntry& entry) const {
    return ArtworkChoices::backdropOptions(entry);
}

QList<double> LibraryStore::framing(const MediaEntry& entry) const {
    return ArtworkChoices::framing(m_backdropFraming, entry.id);
}

void LibraryStore::setArtwork(const QString& reference, const MediaEntry& entry) {
    // Declared first, so it lives until the method returns and spans both the change to the map
    // and the save.
    AnimatedChange animated(*this, Animation::Smooth);
    ArtworkMap artwork = m_customArtwork;
    // The reference is kept without the server's token; resolveReference() puts it back when an
    // address is needed, so a choice follows a token that has since been replaced.
    artwork.insert(entry.id, PlexClient::removingToken(reference));
    setCustomArtwork(artwork);
    saveCustomArtwork();
}

// With no entry in the map, ArtworkChoices::posterReference falls back to the catalogue's poster.
void LibraryStore::clearArtwork(const MediaEntry& entry) {
    AnimatedChange animated(*this, Animation::Smooth);
    ArtworkMap artwork = m_customArtwork;
    artwork.remove(entry.id);
    setCustomArtwork(artwork);
    saveCustomArtwork();
}

namespace {

// The open panel of the two choose operations: one image file.
FileChooser::Panel imagePanel(const QString& prompt, const QString& message) {
    FileChooser::Panel panel;
    panel.directories = false;
    panel.multiple = false;
    panel.prompt = prompt;
    panel.message = message;
    panel.nameFilters = {
        QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp *.tif *.tiff *.heic *.avif)")};
    return panel;
}

// The chosen file's path; none when cancelled.
std::optional<QString> chosenPath(const QList<QUrl>& chosen) {
    // A choice that is not a local file is treated like a cancelled panel.
    if (chosen.isEmpty() || !chosen.first().isLocalFile()) return std::nullopt;
    return chosen.first().toLocalFile();
}

} // namespace

// The entry is taken by value because the coroutine goes on after the caller's statement may have
// ended; a reference could dangle by the time the panel closes.
QCoro::Task<> LibraryStore::chooseArtwork(MediaEntry entry) {
    if (!m_chooser) co_return;
    // The store can be destroyed while the panel is open. The pointer lives in the coroutine, so
    // it can be tested afterwards without touching the store.
    const QPointer<LibraryStore> self(this);
    const auto path = chosenPath(co_await m_chooser->choose(
        imagePanel(QStringLiteral("Use Poster"),
                   QStringLiteral("Choose a poster for ") + entry.displayTitle() + QLatin1Char('.'))));
    // Must come before any use of a member: after the wait, this may no longer exist.
    if (!self || !path) co_return;
    AnimatedChange animated(*this, Animation::Smooth);
    ArtworkMap artwork = m_customArtwork;
    artwork.insert(entry.id, *path);
    setCustomArtwork(artwork);
    saveCustomArtwork();
}

namespace {

// Converts the framing to variant types and writes the complete map under one key. Callers
// therefore pass the framing of all titles, not only the changed one.
void writeFraming(const QHash<QString, QList<double>>& framing) {
    QVariantMap map;
    for (auto it = framing.cbegin(); it != framing.cend(); ++it) {
        QVariantList numbers;
        for (double n : *it)
            numbers.append(n);
        map.insert(it.key(), numbers);
    }
    UserDefaults::standard().set(DefaultsKeys::backdropFraming, map);
}

} // namespace

// Tokens are removed again on the way out, which also covers references that entered the map by a
// path other than setArtwork(). The result of the save is deliberately dropped.
void LibraryStore::saveCustomArtwork() const {
    (void)Persistence::saveArtwork(ArtworkChoices::withoutTokens(m_customArtwork));
}

void LibraryStore::saveCustomBackdrops() const {
    // Works on a copy, so the references in memory are left as they are.
    const QHash<QString, QString> backdrops = ArtworkChoices::withoutTokens(m_customBackdrops);
    QVariantMap map;
    for (auto it = backdrops.cbegin(); it != backdrops.cend(); ++it)
        map.insert(it.key(), *it);
    UserDefaults::standard().set(DefaultsKeys::customBackdrops, map);
}

void LibraryStore::setBackdrop(const QString& reference, const MediaEntry& entry) {
    AnimatedChange animated(*this, Animation::Smooth);
    QHash<QString, QString> backdrops = m_customBackdrops;
    backdrops.insert(entry.id, PlexClient::removingToken(reference));
    setCustomBackdrops(backdrops);
    saveCustomBackdrops();
}

void LibraryStore::clearBackdrop(const MediaEntry& entry) {
    AnimatedChange animated(*this, Animation::Smooth);
    QHash<QString, QString> backdrops = m_customBackdrops;
    backdrops.remove(entry.id);
    setCustomBackdrops(backdrops);
    saveCustomBackdrops();
}

// Waits in the same way as chooseArtwork(), then hands the path to setBackdrop(), which does the
// change, the animation and the save.
QCoro::Task<> LibraryStore::chooseBackdropFile(MediaEntry entry) {
    if (!m_chooser) co_return;
    const QPointer<LibraryStore> self(this);
    const auto path = chosenPath(co_await m_chooser->choose(
        imagePanel(QStringLiteral("Use Backdrop"),
                   QStringLiteral("Choose a backdrop for ") + entry.displayTitle() + QLatin1Char('.'))));
    if (self && path) setBackdrop(*path, entry);
}

void LibraryStore::setBackdropFraming(double focal, double zoom, const MediaEntry& entry) {
    QHash<QString, QList<double>> framing = m_backdropFraming;
    // The zoom is raised to at least 1 before it is stored, so a focal point of 0.4 with zoom 0.8
    // becomes [0.4, 1.0].
    framing.insert(entry.id, ArtworkChoices::framedByHand(focal, zoom));
    // Calls the overload that takes the whole map, not this method again.
    setBackdropFraming(framing);
    writeFraming(m_backdropFraming);
}

// Removing the entry brings back the default framing and also lets autoFocusBackdropIfNeeded()
// work on this title again.
void LibraryStore::resetBackdropFraming(const MediaEntry& entry) {
    AnimatedChange animated(*this, Animation::Smooth);
    QHash<QString, QList<double>> framing = m_backdropFraming;
    framing.remove(entry.id);
    setBackdropFraming(framing);
    writeFraming(m_backdropFraming);
}

double LibraryStore::focalFromSaliency(double focus) {
    return ArtworkChoices::focalFromSaliency(focus);
}

// Frames a backdrop from its picture when the title has no framing yet. It waits twice, for the
// image and for the analysis, and after each wait checks that the store still exists. A missing
// address, a null image or an analysis without a result stores nothing, so a later call tries
// again.
QCoro::Task<> LibraryStore::autoFocusBackdropIfNeeded(MediaEntry entry) {
    if (m_backdropFraming.contains(entry.id)) co_return;
    const std::optional<QUrl> url = backdropURL(entry);
    if (!url) co_return;
    const QPointer<LibraryStore> self(this);
    const QImage image = co_await ImageCache::shared().image(*url);
    if (!self || image.isNull()) co_return;
    // Named, not a temporary of the co_await: the compiler destroys such temporaries twice.
    QFuture<std::optional<double>> analysis = QtConcurrent::run(
        QThreadPool::globalInstance(), [image] { return ArtworkFocus::verticalFocus(image); });
    // The analysis runs on a pool thread with its own handle on the image, so the store is not
    // touched from there.
    const std::optional<double> focus = co_await whenFinished(std::move(analysis));
    // Framed by hand meanwhile: that framing stays.
    if (!self || !focus || m_backdropFraming.contains(entry.id)) co_return;
    QHash<QString, QList<double>> framing = m_backdropFraming;
    // A focus of 0.5 is stored as [0.37, 1.0]: the raised focal point and no extra zoom.
    framing.insert(entry.id, {focalFromSaliency(*focus), 1.0});
    setBackdropFraming(framing);
    writeFraming(m_backdropFraming);
}

// Backdrops of up to ten titles being watched go into the list ahead of the posters of the whole
// library.
void LibraryStore::warmArtwork() {
    QList<QUrl> urls;
    const QList<MediaEntry> watching = currentlyWatching();
    for (qsizetype i = 0; i < std::min<qsizetype>(10, watching.size()); ++i)
        if (const auto url = backdropURL(watching.at(i))) urls.append(*url);
    for (const MediaEntry& e : m_entries)
        if (const auto url = posterURL(e)) urls.append(*url);
    // Queued, so the prefetch starts from the event loop after this method has returned. The
    // addresses are captured by value, and the call is dropped if the store is destroyed first.
    QMetaObject::invokeMethod(
        this, [urls] { ImageCache::shared().prefetch(urls); }, Qt::QueuedConnection);
}

// Collects posters for the titles after position from, which is itself left out. In a list of 10
// with from 7 and count 5, start is 8 and the loop stops at 10, taking positions 8 and 9. From -1
// begins at the first title, and a negative count takes none.
void LibraryStore::prefetchAhead(const QList<MediaEntry>& list, qsizetype from, qsizetype count) {
    const qsizetype start = from + 1;
    if (start < 0 || start >= list.size()) return;
    QList<QUrl> urls;
    for (qsizetype i = start; i < std::min(list.size(), start + std::max<qsizetype>(count, 0)); ++i)
        if (const auto url = posterURL(list.at(i))) urls.append(*url);
    if (urls.isEmpty()) return;
    QMetaObject::invokeMethod(
        this, [urls] { ImageCache::shared().prefetchAhead(urls); }, Qt::QueuedConnection);
}

void LibraryStore::prefetchDetail(const MediaEntry& entry) {
    QList<QUrl> urls;
    if (m_showsBackdrops)
        if (const auto url = backdropURL(entry)) urls.append(*url);
    // Counts the episodes looked at, not the addresses found: an episode without a usable
    // thumbnail still uses up one of the eight places.
    int taken = 0;
    for (const EpisodeInfo& e : entry.episodes) {
        if (taken >= 8) break;
        ++taken;
        if (const auto url = ArtworkChoices::parsedURL(e.thumbnail)) urls.append(*url);
    }
    if (urls.isEmpty()) return;
    QMetaObject::invokeMethod(
        this, [urls] { ImageCache::shared().prefetchAhead(urls); }, Qt::QueuedConnection);
}
