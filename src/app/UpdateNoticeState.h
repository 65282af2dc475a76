#pragma once

#include "updates/UpdateNotices.h"
#include "updates/Updater.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class BootClock;
class UpdateConfirmation;

// What the update banner and the update pill show for the application's updater (the rules are
// UpdateNotices'), the confirmation's 8 seconds, and "Show in Folder" for the downloaded archive.
//
//     UpdateNoticeState { id: notices; updater: Shell.updater }
//     visible: notices.pill !== UpdateNoticeState.PillNone
class UpdateNoticeState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Updater* updater READ updater WRITE setUpdater NOTIFY updaterChanged)
    Q_PROPERTY(BannerKind banner READ banner NOTIFY contentChanged)
    Q_PROPERTY(QString bannerSymbol READ bannerSymbol NOTIFY contentChanged)
    Q_PROPERTY(QString bannerTitle READ bannerTitle NOTIFY contentChanged)
    Q_PROPERTY(QString bannerDetail READ bannerDetail NOTIFY contentChanged)
    Q_PROPERTY(QString bannerNotes READ bannerNotes NOTIFY contentChanged)
    Q_PROPERTY(QString progressLead READ progressLead NOTIFY contentChanged)
    Q_PROPERTY(QString progressNumber READ progressNumber NOTIFY contentChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY contentChanged)
    Q_PROPERTY(PillKind pill READ pill NOTIFY contentChanged)
    Q_PROPERTY(QString pillSymbol READ pillSymbol NOTIFY contentChanged)
    Q_PROPERTY(QString pillText READ pillText NOTIFY contentChanged)
    Q_PROPERTY(QString pillTooltip READ pillTooltip NOTIFY contentChanged)
    // Whether the latest change of the state is one the banner animates (Motion.smooth).
    Q_PROPERTY(bool animated READ animated NOTIFY contentChanged)

public:
    enum BannerKind { BannerNone, BannerOffer, BannerProgress, BannerInstalling, BannerDownloaded };
    Q_ENUM(BannerKind)
    enum PillKind { PillNone, PillConfirmation, PillOffer, PillDownloading, PillInstalling, PillReady };
    Q_ENUM(PillKind)

    using Revealer = std::function<bool(const QUrl&)>;

    explicit UpdateNoticeState(QObject* parent = nullptr);
    ~UpdateNoticeState() override;

    Updater* updater() const { return m_updater; }
    void setUpdater(Updater* updater);

    BannerKind banner() const { return BannerKind(int(m_banner.kind)); }
    QString bannerSymbol() const { return m_banner.symbol; }
    QString bannerTitle() const { return m_banner.title; }
    QString bannerDetail() const { return m_banner.detail; }
    QString bannerNotes() const { return m_banner.notes; }
    QString progressLead() const { return m_banner.progressLead; }
    QString progressNumber() const { return m_banner.progressNumber; }
    double fraction() const { return m_updater ? m_updater->fraction() : 0; }
    PillKind pill() const { return PillKind(int(m_pill.kind)); }
    QString pillSymbol() const { return m_pill.symbol; }
    QString pillText() const { return m_pill.text; }
    QString pillTooltip() const { return m_pill.tooltip; }
    bool animated() const { return m_updater && m_updater->stateChangeAnimated(); }

    // The confirmation came on screen, left it, or was clicked (the last two dismiss at once).
    Q_INVOKABLE void confirmationShown();
    Q_INVOKABLE void confirmationGone();
    Q_INVOKABLE void confirmationClicked();

    // Shows the downloaded archive in the file manager; the state does not change.
    Q_INVOKABLE bool showInFolder() const;

    // For tests: the clock the confirmation counts on (default: the system's boot clock) and what
    // shows a file in the file manager (default: ShowInFolder). Set before the views are made.
    static void setClockForTesting(BootClock* clock);
    static void setRevealerForTesting(Revealer revealer);

Q_SIGNALS:
    void updaterChanged();
    void contentChanged();

private:
    void refresh();
    UpdateConfirmation& confirmation();

    QPointer<Updater> m_updater;
    UpdateNotices::BannerContent m_banner;
    UpdateNotices::PillContent m_pill;
    std::unique_ptr<UpdateConfirmation> m_confirmation;
};
