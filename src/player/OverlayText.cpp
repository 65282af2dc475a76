/*
 * Builds the overlays' short texts from plain values and keeps no state. A failure message goes
 * through maskTokens() on its way into the status line, because error texts can quote a stream
 * address with its token.
 */
#include "player/OverlayText.h"

#include "plex/PlexTokenMask.h"

#include <cmath>
#include <cstdio>

namespace overlay {

QString clockText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return QStringLiteral("0:00");
    // The cast drops the fraction: 3725.9 becomes 3725, which gives 1 hour, 2 minutes and 5
    // seconds, shown as "1:02:05". 65 gives "1:05".
    const long long s = static_cast<long long>(seconds);
    const long long m = (s % 3600) / 60;
    const long long r = s % 60;
    char buffer[48];
    if (s < 3600)
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", m, r);
    else
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", s / 3600, m, r);
    return QString::fromLatin1(buffer);
}

QString maskTokens(const QString& text) {
    return PlexTokenMask::masked(text);
}

QString statusLine(const PlaybackController::Phase& phase) {
    switch (phase.kind) {
    // Idle shares the opening text, so the line is not blank before a load begins.
    case PlaybackController::PhaseKind::Idle:
    case PlaybackController::PhaseKind::Opening:
        return QStringLiteral("Opening…");
    case PlaybackController::PhaseKind::Buffering:
        return QStringLiteral("Buffering");
    case PlaybackController::PhaseKind::Failed:
        return QStringLiteral("Couldn't play this — ") + maskTokens(phase.message) + QLatin1Char('.');
    case PlaybackController::PhaseKind::Playing:
        break;
    }
    return {};
}

QString nextEpisodeHelp(qint64 season, qint64 episode, const QString& title) {
    return QStringLiteral("S%1 · E%2 — %3").arg(season).arg(episode).arg(title);
}

QString episodeCode(qint64 season, qint64 episode) {
    return QStringLiteral("S%1\u00B7E%2").arg(season).arg(episode);
}

} // namespace overlay
