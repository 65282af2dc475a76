#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// This computer's numbered ticket: the copy the product web service issued, kept in the user
// defaults ("ticketRecord"). One instance lives for the run, on the GUI thread; `record`
// notifies only when it changes field by field.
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
    // The signature: the record's cleaned name ("" when none) and its ink ("white" when none).
    Q_PROPERTY(QString name READ name NOTIFY recordChanged)
    Q_PROPERTY(QString ink READ ink NOTIFY recordChanged)
    Q_PROPERTY(QString shareText READ shareText NOTIFY recordChanged)
    Q_PROPERTY(bool isBetaTester READ isBetaTester NOTIFY recordChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(QString draftName READ draftName WRITE setDraftName NOTIFY draftNameChanged)

public:
    struct Guest {
        qint64 no = 0;
        std::optional<QString> name;
        bool operator==(const Guest&) const = default;
    };

    struct Record {
        qint64 no = 0;
        QString issued;
        QString code;
        std::optional<qint64> invitedBy;
        std::optional<QString> invitedByName;
        qint64 invites = 0;
        std::optional<QList<Guest>> guests;
        std::optional<QString> name;
        std::optional<QString> ink;
        std::optional<QString> error;

        bool operator==(const Record&) const = default;

        // Strict: a required key missing, null or of another type gives nothing.
        static std::optional<Record> fromJson(const QByteArray& bytes);
        // Compact JSON, absent optional fields left out.
        QByteArray toJson() const;
    };

    explicit Ticket(QObject* parent = nullptr);

    const std::optional<Record>& record() const { return m_record; }
    bool hasRecord() const { return m_record.has_value(); }
    // A ticket exists and has not been welcomed yet ("ticketWelcomed").
    bool shouldWelcome() const;

    // Reads the stored copy, once per object.
    void load();
    // Loads, then applies "-resetTicket" (record, its defaults and the device identifier go)
    // and "-ticket" (the welcome comes again), in that order.
    void applyLaunchArguments(const QStringList& arguments);

    // Claiming and refreshing talk to the ticket service, which is not part of this build yet:
    // both load the stored copy and return.
    QCoro::Task<> claimIfNeeded();
    QCoro::Task<> refreshIfDue(bool force);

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
    QString lastError() const { return m_lastError; }
    QString draftName() const { return m_draftName; }
    void setDraftName(const QString& name);

    // For the views. sign() and redeem() run their tasks; startRefresh() starts the forced
    // refresh and returns its id, which cancelRefresh() cancels (a cancelled refresh stores nothing).
    Q_INVOKABLE void signWith(const QString& name, const QString& ink);
    Q_INVOKABLE void redeemCode(const QString& code);
    Q_INVOKABLE int startRefresh();
    Q_INVOKABLE void cancelRefresh(int id);

Q_SIGNALS:
    void recordChanged();
    void busyChanged();
    void lastErrorChanged();
    void draftNameChanged();

private:
    void setRecord(const std::optional<Record>& record);

    std::optional<Record> m_record;
    bool m_busy = false;
    QString m_lastError;
    QString m_draftName;
    bool m_loaded = false;
};
