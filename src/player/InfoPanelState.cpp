/*
 * Works out what the panel shows on demand: the getters look the entry up in the store again
 * through the presentation, and the signals tell QML when to read them again. Changes in the store
 * or the titles raise contentChanged, while changes in the engine's phase or tracks raise
 * tracksChanged; setPresentation() makes these connections. Library content needs a presentation
 * with a store and an entry ID, and reads as empty until then. Track choices go to engine(), and
 * an episode choice goes out through the launch hook of OverlayHandOff.
 */
#include "player/InfoPanelState.h"

#include "player/OverlayHandOff.h"
#include "player/OverlayText.h"
#include "player/PlayerWindowController.h"
#include "store/LibraryStore.h"

#include <QVariantMap>

#include <cstdio>

namespace {
// The track's name is the only sign used: "Director's Commentary" and "COMMENTS" both match, while
// a commentary under another name counts as main audio.
bool isCommentary(const PlaybackController::TrackOption& track) {
    return track.name.contains(QLatin1String("comment"), Qt::CaseInsensitive);
}
} // namespace

InfoPanelState::InfoPanelState(QObject* parent) : QObject(parent) {}

QStringList InfoPanelState::tabs() {
    return {QStringLiteral("Info"), QStringLiteral("Up Next"), QStringLiteral("Commentary")};
}

void InfoPanelState::setPresentation(PlayerPresentation* presentation) {
    if (m_presentation == presentation) return;
    // The old store and engine are reached through m_presentation, so they are disconnected before
    // it is replaced; otherwise their signals would keep arriving for a presentation no longer
    // shown.
    if (m_presentation) {
        if (LibraryStore* store = this->store()) disconnect(store, nullptr, this, nullptr);
        if (PlaybackController* engine = m_presentation->engine()) disconnect(engine, nullptr, this, nullptr);
    }
    m_presentation = presentation;
    if (LibraryStore* store = this->store())
        connect(store, &LibraryStore::entriesChanged, this, &InfoPanelState::contentChanged);
    if (PlaybackController* engine = presentation ? presentation->engine() : nullptr) {
        connect(engine, &PlaybackController::phaseChanged, this, &InfoPanelState::tracksChanged);
        connect(engine, &PlaybackController::tracksChanged, this, &InfoPanelState::tracksChanged);
    }
    Q_EMIT contentChanged();
    Q_EMIT tracksChanged();
}

void InfoPanelState::setTitle(const QString& title) {
    if (m_title == title) return;
    m_title = title;
    Q_EMIT contentChanged();
}

void InfoPanelState::setSubtitle(const QString& subtitle) {
    if (m_subtitle == subtitle) return;
    m_subtitle = subtitle;
    Q_EMIT contentChanged();
}

void InfoPanelState::setTab(const QString& tab) {
    if (tab == m_tab || !tabs().contains(tab)) return;
    m_tab = tab;
    Q_EMIT tabChanged();
}

std::optional<MediaEntry> InfoPanelState::entry() const {
    LibraryStore* const store = this->store();
    // store() is null without a presentation, so this first test also guards the dereferences of
    // m_presentation after it.
    if (!store || !m_presentation->entryID()) return std::nullopt;
    return store->entry(m_presentation->entryID());
}

QString InfoPanelState::headline() const {
    // A film's subtitle is only its year.
    if (m_subtitle.isEmpty()) return m_title;
    const auto e = entry();
    // Without a library entry the kind is unknown and the subtitle is used.
    return e && e->kind == MediaKind::Movie ? m_title : m_subtitle;
}

QUrl InfoPanelState::posterURL() const {
    const auto e = entry();
    return e ? store()->posterURL(*e).value_or(QUrl()) : QUrl();
}

QString InfoPanelState::overview() const {
    const auto e = entry();
    if (!e) return {};
    const auto season = this->season();
    const auto episode = this->episode();
    // The playing episode's own overview comes first. If that is empty, or the episode is not in
    // the entry's list, the entry's overview stands in.
    if (season && episode) {
        for (const EpisodeInfo& ep : e->episodes) {
            if (ep.season == *season && ep.number == *episode) {
                if (!ep.overview.isEmpty()) return ep.overview;
                break;
            }
        }
    }
    return e->overview;
}

QString InfoPanelState::genre() const {
    const auto e = entry();
    return e && !e->genres.isEmpty() ? e->genres.first() : QString();
}

QString InfoPanelState::runtime() const {
    const auto e = entry();
    return e && e->runtime ? *e->runtime : QString();
}

QString InfoPanelState::rating() const {
    const auto e = entry();
    if (!e || !e->rating) return {};
    char buffer[32];
    // One decimal, always written: 7.86 gives "7.9" and 8 gives "8.0".
    std::snprintf(buffer, sizeof buffer, "%.1f", *e->rating);
    return QString::fromLatin1(buffer);
}

QList<EpisodeInfo> InfoPanelState::laterEpisodes() const {
    QList<EpisodeInfo> later;
    const auto e = entry();
    const auto season = this->season();
    const auto episode = this->episode();
    if (!e || e->kind != MediaKind::Show || !season || !episode) return later;
    for (const EpisodeInfo& ep : e->episodes) {
        // Nothing is sorted here: the rows follow the order of the entry's list, and the stop at
        // four keeps the first matches in it. With season 1 episode 9 playing, 1x10 and 2x1 pass,
        // while 1x8 and anything in season 0 do not.
        if ((ep.season == *season && ep.number > *episode) || ep.season > *season) later.append(ep);
        if (later.size() == 4) break;
    }
    return later;
}

QString InfoPanelState::upNextNotice() const {
    const auto e = entry();
    // These are the conditions under which laterEpisodes() gives up early, kept apart here so that
    // a film and the last episode of a show get different notices.
    if (!e || e->kind != MediaKind::Show || !season() || !episode())
        return QStringLiteral("Up Next applies to series.");
    if (laterEpisodes().isEmpty()) return QStringLiteral("Nothing after this one.");
    return {};
}

QVariantList InfoPanelState::upNextRows() const {
    QVariantList rows;
    const auto e = entry();
    // The entry is used in the loop without a test because laterEpisodes() is empty when there is
    // none.
    for (const EpisodeInfo& ep : laterEpisodes()) {
        QVariantMap row;
        row.insert(QStringLiteral("code"), overlay::episodeCode(ep.season, ep.number));
        row.insert(QStringLiteral("title"), ep.title.toString());
        row.insert(QStringLiteral("missing"), !e->file(ep.season, ep.number).has_value());
        row.insert(QStringLiteral("season"), ep.season);
        row.insert(QStringLiteral("number"), ep.number);
        rows.append(row);
    }
    return rows;
}

void InfoPanelState::playEpisode(int season, int number) {
    const auto e = entry();
    if (!e) return;
    const auto file = e->file(season, number);
    OverlayHandOff& handOff = OverlayHandOff::shared();
    // An episode without a file, or an unset launch hook, ends the call quietly, so choosing a row
    // marked missing leaves playback as it is.
    if (!file || !handOff.launch) return;
    handOff.launch(*store(), *file, *e, season, number);
}

// The presentation's engine comes first, then the one of the shared player window. Callers test
// the result for null.
PlaybackController* InfoPanelState::engine() const {
    if (PlaybackController* own = m_presentation ? m_presentation->engine() : nullptr) return own;
    return PlayerWindowController::shared().vlc();
}

QList<PlaybackController::TrackOption> InfoPanelState::commentaryTracks() const {
    QList<PlaybackController::TrackOption> found;
    if (PlaybackController* c = engine())
        for (const auto& track : c->tracks(QStringLiteral("audio")))
            if (isCommentary(track)) found.append(track);
    return found;
}

QString InfoPanelState::commentaryNotice() const {
    return commentaryTracks().isEmpty() ? QStringLiteral("No commentary tracks in this file.") : QString();
}

QVariantList InfoPanelState::commentaryRows() const {
    QVariantList rows;
    const auto tracks = commentaryTracks();
    if (tracks.isEmpty()) return rows;
    bool anySelected = false;
    for (const auto& t : tracks)
        anySelected = anySelected || t.selected;
    QVariantMap main;
    // The empty id names no track; chooseMainAudio() finds the main one itself.
    main.insert(QStringLiteral("id"), QString());
    main.insert(QStringLiteral("label"), QStringLiteral("Off — main audio"));
    main.insert(QStringLiteral("icon"), QStringLiteral("speaker.wave.2"));
    // Derived from the commentary tracks alone, so this row is also marked when no audio track is
    // selected at all.
    main.insert(QStringLiteral("selected"), !anySelected);
    rows.append(main);
    for (const auto& t : tracks) {
        QVariantMap row;
        row.insert(QStringLiteral("id"), t.id);
        row.insert(QStringLiteral("label"), t.name);
        row.insert(QStringLiteral("icon"), QStringLiteral("person.wave.2"));
        row.insert(QStringLiteral("selected"), t.selected);
        rows.append(row);
    }
    return rows;
}

void InfoPanelState::chooseMainAudio() {
    if (PlaybackController* c = engine()) {
        for (const auto& track : c->tracks(QStringLiteral("audio"))) {
            // Takes the first track that is not a commentary, in the engine's order: from
            // "Commentary", "English", "French" it selects "English". If every track is a
            // commentary, the selection stays as it is.
            if (isCommentary(track)) continue;
            c->selectAudioTrack(track.id);
            break;
        }
    }
    refreshTracks();
}

void InfoPanelState::chooseCommentary(const QString& id) {
    if (PlaybackController* c = engine()) c->selectAudioTrack(id);
    refreshTracks();
}

// Raises tracksChanged at once instead of waiting for the engine's own signal. The counter gives
// trackRefresh a new value after each choice, even when the rows come out the same.
void InfoPanelState::refreshTracks() {
    ++m_trackRefresh;
    Q_EMIT tracksChanged();
}
