#pragma once

#include "player/PlaybackController.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The texts the player's overlays show.
namespace overlay {

// Seconds as "m:ss" below an hour, "h:mm:ss" from an hour on; not finite or negative: "0:00".
QString clockText(double seconds);

// Every Plex token value in the text as eight bullets, the parameter or header name kept as
// written: "X-Plex-Token=" in any letter case, percent-encoded forms of the name and the equals
// sign, and header or JSON forms ("X-Plex-Token: ...", "\"X-Plex-Token\":\"...\"").
QString maskTokens(const QString& text);

// The loading overlay's status line for a phase; empty while playing.
QString statusLine(const PlaybackController::Phase& phase);

// "S1 · E2 — Pilot"
QString nextEpisodeHelp(qint64 season, qint64 episode, const QString& title);
// "S2·E5"
QString episodeCode(qint64 season, qint64 episode);

} // namespace overlay

// The same texts for the views.
class PlayerTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QString clock(double seconds) const { return overlay::clockText(seconds); }
    // The loading overlay's line for a phase and its failure message; empty while playing.
    Q_INVOKABLE QString status(PlaybackController::PhaseKind phase, const QString& message) const {
        return overlay::statusLine({phase, -1, message});
    }
    // The crop modes' labels, indexed by mode.
    Q_INVOKABLE QStringList cropLabels() const { return PlaybackController::cropModeLabels(); }
};
