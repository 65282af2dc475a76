#pragma once

#include "models/Cancellation.h"
#include "platform/core/Deployment.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// This computer's numbered ticket: the copy the product web service issued, kept in the user
// defaults ("ticketRecord"), the signature chosen before it exists, and the requests that claim,
// refresh, sign and redeem. One instance lives for the run, on the GUI thread; `record`, `busy`
// and `lastError` notify only when they change (records field by field), `draftName` on every
// assignment.
class Ticket : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasRecord READ hasRecord NOTIFY recordChanged)
    Q_PROPERTY(bool shouldWelcome READ shouldWelcome NOTIFY recordChanged)
    // The record's fields for the views (0, empty or -1 when there is no record or no value).
    Q_PROPERTY(qint64 number READ number NOTIFY recordChanged)
    Q_PROPERTY(QString code READ code NOTIFY recordChanged)
    Q_PROPERTY(QString issued READ issued NOTIFY recordChanged)
    Q_PROPERTY(qint64 invites READ invites NOTIFY recordChanged)
    Q_PROPERTY(qint64 invitedBy READ invitedBy NOTIFY recordChanged)
    Q_PROPERTY(QString invitedByName READ invitedByName NOTIFY recordChanged)
    // Each guest as {"no": number, "name": text or undefined}.
    Q_PROPERTY(QVariantList guests READ guestList NOTIFY recordChanged)
    // The signature: the record's name, else the draft's, else ""; the record's ink, else the
    // draft's, else "white". Also notified when the draft changes while there is no record.
    Q_PROPERTY(QString name READ name NOTIFY recordChanged)
    Q_PROPERTY(QString ink READ ink NOTIFY recordChanged)
    Q_PROPERTY(QString shareText READ shareText NOTIFY recordChanged)
    Q_PROPERTY(bool isBetaTester READ isBetaTester NOTIFY recordChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The message under the friend's-code field ("" when none).
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    // The draft signature's name ("" when there is no draft); writing it keeps the draft's ink.
    Q_PROPERTY(QString draftName READ draftName WRITE setDraftName NOTIFY draftNameChanged)

public:
    struct Guest {
        qint64 no = 0;
        std::optional<QString> name;
        bool operator==(const Guest&) const = default;
    };

    struct Record {
        qint64 no = 0;
        QString issued; // ISO-8601 text as the service sent it, never converted
        QString code;
        std::optional<qint64> invitedBy;
        std::optional<QString> invitedByName;
        qint64 invites = 0;
        std::optional<QList<Guest>> guests;
        std::optional<QString> name;
        std::optional<QString> ink;
        std::optional<QString> error;

        bool operator==(const Record&) const = default;

        // Strict: a required key missing, null or of another type gives nothing; optional keys
        // missing or null are absent; unknown keys are ignored.
        static std::optional<Record> fromJson(const QByteArray& bytes);
        // Compact JSON, absent optional fields left out.
        QByteArray toJson() const;
    };

    // The signature chosen while no ticket exists: kept in memory only, sent with the claim.
    struct Draft {
        QString name;
        QString ink;
        bool operator==(const Draft&) const = default;
    };

    struct Config {
        // The product web service's address (scheme and host): the ticket interface is its
        // "/api/ticket" and the share text names it as the home page. https only; http is
        // accepted for a loopback host (tests).
        QUrl serviceAddress = Deployment::serviceAddress();
        // The current time; the system clock when empty.
        std::function<QDateTime()> clock;
    };

    // The ink identifiers, in the swatches' order: "red", "yellow", "green", "white".
    static const QStringList& inks();

    explicit Ticket(QObject* parent = nullptr);
    explicit Ticket(Config config, QObject* parent = nullptr);
    ~Ticket() override;

    // The ticket interface: the service address with the path "/api/ticket"; nothing when the
    // address is not one requests may go to.
    std::optional<QUrl> api() const;
    // 24 November 2026 at 00:00 in the local time zone, worked out once.
    static QDateTime betaDeadline();

    const std::optional<Record>& record() const { return m_record; }
    const std::optional<Draft>& draft() const { return m_draft; }
    bool hasRecord() const { return m_record.has_value(); }
    // A ticket exists and has not been welcomed yet ("ticketWelcomed").
    bool shouldWelcome() const;

    // Reads the stored copy, once per object.
    void load();
    // Loads, then applies "-resetTicket" (record, its defaults and the device identifier go)
    // and "-ticket" (the welcome comes again), in that order; whole arguments, anywhere.
    void applyLaunchArguments(const QStringList& arguments);

    // Claims a ticket when there is none and no claim is under way.
    QCoro::Task<> claimIfNeeded();
    // Fetches the ticket when more than a day has passed since the last readable fetch (at once
    // with `force`). A cancelled refresh stores nothing and leaves "ticketRefreshedAt" alone.
    QCoro::Task<> refreshIfDue(bool force, CancelToken cancel = CancelToken());
    // Cleans the signature and checks its ink; before the ticket exists it becomes the draft,
    // afterwards it is stored on the record and sent to the service.
    QCoro::Task<> sign(QString name, QString ink);
    // True when the code was accepted, or kept for the claim while there is no ticket.
    QCoro::Task<bool> redeem(QString code);

    // Keeps the record (without its error) in memory and in the user defaults.
    void store(const Record& record);

    qint64 number() const { return m_record ? m_record->no : 0; }
    QString code() const { return m_record ? m_record->code : QString(); }
    QString issued() const { return m_record ? m_record->issued : QString(); }
    qint64 invites() const { return m_record ? m_record->invites : 0; }
    qint64 invitedBy() const { return m_record && m_record->invitedBy ? *m_record->invitedBy : -1; }
    QString invitedByName() const {
        return m_record ? m_record->invitedByName.value_or(QString()) : QString();
    }
    QVariantList guestList() const;
    QString name() const;
    QString ink() const;
    QString shareText() const;
    bool isBetaTester() const;
    bool busy() const { return m_busy; }
    QString lastError() const { return m_lastError.value_or(QString()); }
    const std::optional<QString>& lastErrorValue() const { return m_lastError; }
    QString draftName() const { return m_draft ? m_draft->name : QString(); }
    void setDraftName(const QString& name);

    // For the views. signWith() and redeemCode() start sign() and redeem() and return an id that
    // signFinished() and redeemFinished() report when the task ends. startRefresh() starts the
    // forced refresh and returns its id, which cancelRefresh() cancels.
    Q_INVOKABLE int signWith(const QString& name, const QString& ink);
    Q_INVOKABLE int redeemCode(const QString& code);
    Q_INVOKABLE int startRefresh();
    Q_INVOKABLE void cancelRefresh(int id);

Q_SIGNALS:
    void recordChanged();
    void busyChanged();
    void lastErrorChanged();
    void draftNameChanged();
    void signFinished(int id);
    void redeemFinished(int id, bool accepted);

private:
    void setRecord(const std::optional<Record>& record);
    void setBusy(bool busy);
    void setLastError(const std::optional<QString>& message);
    void setDraft(const std::optional<Draft>& draft);
    QDateTime now() const;

    static QCoro::Task<> runClaim(QPointer<Ticket> self);
    static QCoro::Task<> runRefresh(QPointer<Ticket> self, bool force, CancelToken cancel);
    static QCoro::Task<> runPushName(QPointer<Ticket> self, CancelToken cancel);
    static QCoro::Task<> runSign(QPointer<Ticket> self, QString name, QString ink);
    static QCoro::Task<bool> runRedeem(QPointer<Ticket> self, QString code);

    Config m_config;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::optional<Record> m_record;
    bool m_busy = false;
    std::optional<QString> m_lastError;
    std::optional<Draft> m_draft;
    bool m_loaded = false;
    int m_lastTaskId = 0;
    QHash<int, CancelToken> m_refreshes;
};
