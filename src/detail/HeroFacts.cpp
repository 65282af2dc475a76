/*
 * Turns one title and its watch state into the texts and flags of the page header. update()
 * computes them together from the entry and the store and keeps them in members; the getters
 * return those or choose a label from them. The static functions hold the rules and take their
 * input as arguments, so they work without a HeroFacts object.
 */
#include "detail/HeroFacts.h"

#include "browse/ViewText.h"
#include "models/Tag.h"
#include "store/LibraryStore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariantMap>

#include <algorithm>

HeroFacts::HeroFacts(LibraryStore* store, QObject* parent) : EntryFacts(store, parent) {}

QString HeroFacts::resumeCaption(const MediaEntry& entry, const WatchState& watch, const QDateTime& now) {
    // A show without a resume target falls through to the caption a film gets.
    if (entry.kind == MediaKind::Show) {
        if (const std::optional<EpisodeInfo> target = watch.resumeTarget(entry, now))
            return QStringLiteral("Resume S%1 \u00B7 E%2").arg(target->season).arg(target->number);
    }
    return QStringLiteral("Play");
}

QList<HeroFacts::MetaPiece> HeroFacts::metaPieces(const MediaEntry& entry) {
    using Role = MetaPiece::Role;
    QList<MetaPiece> out;
    // Puts the separator in front of the text as a piece of its own. The year is appended directly
    // because it starts the line.
    const auto add = [&out](const QString& text, Role role = Role::Text) {
        out.append({tr("·"), Role::Text});
        out.append({text, role});
    };
    if (entry.year) out.append({*entry.year, Role::Text});
    if (!entry.genres.isEmpty()) add(entry.genres.first());
    if (entry.kind == MediaKind::Show) {
        const QList<qint64> seasons = entry.seasons();
        // Seasons numbered 0 or below are left out: 0, 1 and 2 count as "2 seasons". The episode
        // count below takes the whole guide, without that filter.
        const auto numbered = std::count_if(seasons.cbegin(), seasons.cend(), [](qint64 s) { return s > 0; });
        add(tr("%1 seasons").arg(numbered));
        add(tr("%1 episodes").arg(entry.episodes.size()));
    } else if (entry.runtime) {
        add(*entry.runtime);
    }
    if (entry.rating) {
        add(QStringLiteral("star.fill"), Role::Symbol);
        // Appended without add(), so star and number share one separator: "·", the symbol, then a
        // number such as "8.3".
        out.append({ViewText::printfNumber("%.1f", *entry.rating), Role::Text});
    }
    if (entry.matchState == MatchState::Unmatched) add(tr("no metadata match"), Role::Warning);
    return out;
}

std::optional<QUrl> HeroFacts::logoURL(const MediaEntry& entry, bool usesTitleLogos) {
    if (!usesTitleLogos || !entry.logo || entry.logo->isEmpty()) return std::nullopt;
    // Strict parsing rejects a malformed address instead of repairing it, and the text title is
    // drawn then.
    const QUrl url(*entry.logo, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

HeroFacts::WatchlistLabel HeroFacts::watchlistLabel(bool onWatchlist, bool hovering) {
    if (!onWatchlist) return {QStringLiteral("bookmark"), tr("Add to watchlist")};
    // Hovering matters just for a title already on the list, where a click would take it off.
    if (hovering) return {QStringLiteral("bookmark.slash.fill"), tr("Remove")};
    return {QStringLiteral("bookmark.fill"), tr("Added")};
}

QVariantMap HeroFacts::watchlistLabelOf(bool onWatchlist, bool hovering) {
    const WatchlistLabel label = watchlistLabel(onWatchlist, hovering);
    return {{QStringLiteral("symbol"), label.symbol}, {QStringLiteral("text"), label.text}};
}

QString HeroFacts::kindLabel() const {
    return m_isShow ? tr("SERIES") : tr("MOVIE");
}

QString HeroFacts::matchLinkText() const {
    return m_unmatched ? tr("Find a match") : tr("Not the right title?");
}

QString HeroFacts::matchLinkHelp() const {
    return tr("Read from disk as “%1”").arg(m_parsedTitle);
}

QString HeroFacts::watchedToggleText() const {
    return m_watched ? tr("Mark unwatched") : tr("Mark watched");
}

QFont HeroFacts::systemFont(double size, int weight) {
    // Whole pixel sizes only in QFont; a point size at the screen's logical resolution keeps
    // the fraction.
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    // Without a GUI application or a screen, 96 dpi is assumed. A size of 13 then becomes 13 * 72
    // / 96 = 9.75 points.
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    QFont font;
    font.setPointSizeF(size * 72.0 / dpi);
    font.setWeight(QFont::Weight(weight));
    return font;
}

void HeroFacts::update() {
    const std::optional<MediaEntry>& e = entry();
    LibraryStore* s = store();
    // Clears every member, so nothing of the previous title stays visible when the entry goes
    // away.
    if (!e || !s) {
        m_displayTitle.clear();
        m_parsedTitle.clear();
        m_isShow = false;
        m_metaPieces.clear();
        m_overview.clear();
        m_genres.clear();
        m_folders.clear();
        m_unmatched = false;
        m_logoURL = QUrl();
        m_resumeCaption = resumeCaption(MediaEntry{}, WatchState{});
        m_watched = m_onWatchlist = m_hasFiles = false;
        return;
    }
    const WatchState& watch = s->watch();
    m_displayTitle = e->displayTitle();
    m_parsedTitle = e->parsedTitle;
    m_isShow = e->kind == MediaKind::Show;
    m_metaPieces.clear();
    for (const MetaPiece& piece : metaPieces(*e)) {
        // Indexed by the number of the role, so the order must follow MetaPiece::Role; a new role
        // needs its name here too.
        static const QString roles[] = {QStringLiteral("text"), QStringLiteral("symbol"),
                                        QStringLiteral("warning")};
        m_metaPieces.append(QVariantMap{{QStringLiteral("text"), piece.text},
                                        {QStringLiteral("role"), roles[int(piece.role)]}});
    }
    m_overview = e->overview;
    m_genres = e->genres.mid(0, 3);
    m_folders.clear();
    for (const LibraryTag& tag : s->tags(*e))
        m_folders.append(tag.name);
    m_unmatched = e->matchState == MatchState::Unmatched;
    // An empty URL stands for "no logo": usesLogo() tests for exactly that.
    m_logoURL = logoURL(*e, s->usesTitleLogos()).value_or(QUrl());
    m_resumeCaption = resumeCaption(*e, watch);
    m_watched = watch.isWatched(*e);
    m_onWatchlist = watch.watchlist.contains(e->id);
    m_hasFiles = !e->files.isEmpty();
}
