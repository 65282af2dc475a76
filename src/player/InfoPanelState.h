#pragma once

#include "models/Library.h"
#include "player/PlaybackController.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "player/PlayerPresentation.h"

// The information panel's content: the Info tab (headline, overview, facts, poster), the next
// episodes of the show, and the choice between the main audio and the file's commentary tracks
// on the presentation's engine. Built fresh each time the panel opens. Main thread only.
class InfoPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Gives the store, the title's identity and the engine.
    Q_PROPERTY(PlayerPresentation* presentation READ presentation WRITE setPresentation NOTIFY contentChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY contentChanged)
    Q_PROPERTY(QString subtitle READ subtitle WRITE setSubtitle NOTIFY contentChanged)
    // "Info", "Up Next" or "Commentary"; anything else is refused.
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QStringList tabs READ tabs CONSTANT)
    Q_PROPERTY(bool hasEntry READ hasEntry NOTIFY contentChanged)
    Q_PROPERTY(QUrl posterURL READ posterURL NOTIFY contentChanged)
    Q_PROPERTY(QString headline READ headline NOTIFY contentChanged)
    Q_PROPERTY(QString overview READ overview NOTIFY contentChanged)
    Q_PROPERTY(QString genre READ genre NOTIFY contentChanged)
    Q_PROPERTY(QString runtime READ runtime NOTIFY contentChanged)
    Q_PROPERTY(QString rating READ rating NOTIFY contentChanged)
    // A notice instead of the rows, or empty.
    Q_PROPERTY(QString upNextNotice READ upNextNotice NOTIFY contentChanged)
    // Maps of code, title, missing, season, number.
    Q_PROPERTY(QVariantList upNextRows READ upNextRows NOTIFY contentChanged)
    Q_PROPERTY(QString commentaryNotice READ commentaryNotice NOTIFY tracksChanged)
    // Maps of id, label, icon, selected; the first is the main audio (empty id).
    Q_PROPERTY(QVariantList commentaryRows READ commentaryRows NOTIFY tracksChanged)
    Q_PROPERTY(int trackRefresh READ trackRefresh NOTIFY tracksChanged)

public:
    explicit InfoPanelState(QObject* parent = nullptr);

    PlayerPresentation* presentation() const { return m_presentation; }
    void setPresentation(PlayerPresentation* presentation);
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString subtitle() const { return m_subtitle; }
    void setSubtitle(const QString& subtitle);
    QString tab() const { return m_tab; }
    void setTab(const QString& tab);
    static QStringList tabs();

    bool hasEntry() const { return entry().has_value(); }
    QUrl posterURL() const;
    // The subtitle when there is one, else the title; a film of the library by its title.
    QString headline() const;
    QString overview() const;
    QString genre() const;
    QString runtime() const;
    QString rating() const;
    QString upNextNotice() const;
    QVariantList upNextRows() const;
    QString commentaryNotice() const;
    QVariantList commentaryRows() const;
    int trackRefresh() const { return m_trackRefresh; }

    // The episodes after the playing one, in the guide's order, at most four.
    QList<EpisodeInfo> laterEpisodes() const;

    Q_INVOKABLE void playEpisode(int season, int number);
    Q_INVOKABLE void chooseMainAudio();
    Q_INVOKABLE void chooseCommentary(const QString& id);

Q_SIGNALS:
    void contentChanged();
    void tabChanged();
    void tracksChanged();

private:
    std::optional<MediaEntry> entry() const;
    LibraryStore* store() const { return m_presentation ? m_presentation->store() : nullptr; }
    std::optional<qint64> season() const { return m_presentation ? m_presentation->season() : std::nullopt; }
    std::optional<qint64> episode() const {
        return m_presentation ? m_presentation->episode() : std::nullopt;
    }
    PlaybackController* engine() const;
    QList<PlaybackController::TrackOption> commentaryTracks() const;
    void refreshTracks();

    QPointer<PlayerPresentation> m_presentation;
    QString m_title;
    QString m_subtitle;
    QString m_tab = QStringLiteral("Info");
    int m_trackRefresh = 0;
};
