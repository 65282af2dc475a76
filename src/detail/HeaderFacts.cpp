/*
 * Works out the backdrop, poster and framing of a title's header from the store. update() reads
 * them all into members, which the getters return unchanged until the next update; choosing and
 * resetting the poster go straight to the store.
 */
#include "detail/HeaderFacts.h"

#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"
#include "store/LibraryStore.h"

#include <algorithm>

VANTILE_LOCAL_LOG(lcHeader, "detail")

HeaderFacts::HeaderFacts(LibraryStore* store, QObject* parent) : EntryFacts(store, parent) {}

HeaderFacts::Framing HeaderFacts::framing(const QList<double>& stored) {
    Framing out;
    if (!stored.isEmpty()) out.focal = stored.at(0);
    // A stored {0.3, 0.8} gives focal 0.3 and zoom 1; the focal point is not clamped.
    if (stored.size() >= 2) out.zoom = std::max(stored.at(1), 1.0);
    return out;
}

bool HeaderFacts::isModern(const QString& style, bool hasBackdrop) {
    return hasBackdrop && style == QLatin1String("modern");
}

void HeaderFacts::update() {
    const std::optional<MediaEntry>& e = entry();
    LibraryStore* s = store();
    if (!e || !s) {
        m_hasBackdrop = m_modern = m_hasCustomPoster = false;
        m_backdropURL = m_posterURL = QUrl();
        m_framing = Framing();
        return;
    }
    // Switching backdrops off counts as having none, which turns the modern variant off as well.
    const std::optional<QUrl> backdrop = s->showsBackdrops() ? s->backdropURL(*e) : std::nullopt;
    m_hasBackdrop = backdrop.has_value();
    m_backdropURL = backdrop.value_or(QUrl());
    m_modern = isModern(s->uiStyle(), m_hasBackdrop);
    // A title without stored framing yields an empty list and so the defaults.
    m_framing = framing(s->backdropFraming().value(e->id));
    m_posterURL = s->posterURL(*e).value_or(QUrl());
    m_hasCustomPoster = s->customArtwork().contains(e->id);
}

void HeaderFacts::choosePosterFile() {
    if (entry() && store()) startDetached(store()->chooseArtwork(*entry()), lcHeader());
}

void HeaderFacts::resetPoster() {
    if (entry() && store()) store()->clearArtwork(*entry());
}
