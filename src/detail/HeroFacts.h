#pragma once

#include "detail/EntryFacts.h"
#include "models/Library.h"
#include "models/Watch.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What the header's text column and action row show of one title: its title treatment, the
// facts line, the overview and chips, the match link, the play caption and the states of the
// watch buttons.
//
//     HeroFacts { id: facts; entryID: page.entryID }
//     Text { text: facts.displayTitle }
class HeroFacts : public EntryFacts {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString displayTitle READ displayTitle NOTIFY changed)
    Q_PROPERTY(bool isShow READ isShow NOTIFY changed)
    Q_PROPERTY(QString kindLabel READ kindLabel NOTIFY changed)
    // The facts line, one map per piece: {text, role}; role "text", "symbol" (text is the
    // symbol's name) or "warning".
    Q_PROPERTY(QVariantList metaPieces READ metaPieces NOTIFY changed)
    Q_PROPERTY(QString overview READ overview NOTIFY changed)
    // The first three genres, in stored order.
    Q_PROPERTY(QStringList genres READ genres NOTIFY changed)
    // The names of the folders the title is filed in, in the store's folder order.
    Q_PROPERTY(QStringList folders READ folders NOTIFY changed)
    Q_PROPERTY(bool showsChips READ showsChips NOTIFY changed)
    Q_PROPERTY(QString matchLinkText READ matchLinkText NOTIFY changed)
    // The link is drawn in the warning colour (the title has no catalogue match).
    Q_PROPERTY(bool matchLinkWarns READ matchLinkWarns NOTIFY changed)
    Q_PROPERTY(QString matchLinkHelp READ matchLinkHelp NOTIFY changed)
    // The logo to draw instead of the text title; empty when the text title is drawn.
    Q_PROPERTY(QUrl logoURL READ logoURL NOTIFY changed)
    Q_PROPERTY(bool usesLogo READ usesLogo NOTIFY changed)
    Q_PROPERTY(QString resumeCaption READ resumeCaption NOTIFY changed)
    Q_PROPERTY(QString watchedToggleText READ watchedToggleText NOTIFY changed)
    Q_PROPERTY(bool onWatchlist READ onWatchlist NOTIFY changed)
    Q_PROPERTY(bool hasFiles READ hasFiles NOTIFY changed)

public:
    // One piece of the facts line.
    struct MetaPiece {
        enum class Role { Text, Symbol, Warning };
        QString text;
        Role role = Role::Text;

        bool operator==(const MetaPiece&) const = default;
    };
    // The watchlist button's label.
    struct WatchlistLabel {
        QString symbol;
        QString text;

        bool operator==(const WatchlistLabel&) const = default;
    };

    explicit HeroFacts(LibraryStore* store = nullptr, QObject* parent = nullptr);

    // "Resume S2 · E5" for a show with an episode to go on with, else "Play".
    static QString resumeCaption(const MediaEntry& entry, const WatchState& watch, const QDateTime& now = {});
    // Year, first genre, seasons and episodes of a show or the runtime of a film, rating and the
    // missing match; every piece after the year with its own "·" before it.
    static QList<MetaPiece> metaPieces(const MediaEntry& entry);
    // The logo when logos are switched on and the title's logo text is a URL.
    static std::optional<QUrl> logoURL(const MediaEntry& entry, bool usesTitleLogos);
    static WatchlistLabel watchlistLabel(bool onWatchlist, bool hovering);

    QString displayTitle() const { return m_displayTitle; }
    bool isShow() const { return m_isShow; }
    QString kindLabel() const;
    QVariantList metaPieces() const { return m_metaPieces; }
    QString overview() const { return m_overview; }
    QStringList genres() const { return m_genres; }
    QStringList folders() const { return m_folders; }
    bool showsChips() const { return !m_genres.isEmpty() || !m_folders.isEmpty(); }
    QString matchLinkText() const;
    bool matchLinkWarns() const { return m_unmatched; }
    QString matchLinkHelp() const;
    QUrl logoURL() const { return m_logoURL; }
    bool usesLogo() const { return !m_logoURL.isEmpty(); }
    QString resumeCaption() const { return m_resumeCaption; }
    QString watchedToggleText() const;
    bool onWatchlist() const { return m_onWatchlist; }
    bool hasFiles() const { return m_hasFiles; }

    // QML: watchlistLabel as {symbol, text}.
    Q_INVOKABLE static QVariantMap watchlistLabelOf(bool onWatchlist, bool hovering);
    // The system font at `size` points (fractions kept) and weight, as Theme's styles are made.
    Q_INVOKABLE static QFont systemFont(double size, int weight);

protected:
    void update() override;

private:
    QString m_displayTitle;
    QString m_parsedTitle;
    bool m_isShow = false;
    QVariantList m_metaPieces;
    QString m_overview;
    QStringList m_genres;
    QStringList m_folders;
    bool m_unmatched = false;
    QUrl m_logoURL;
    QString m_resumeCaption;
    bool m_watched = false;
    bool m_onWatchlist = false;
    bool m_hasFiles = false;
};
