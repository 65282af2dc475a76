#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// This computer's numbered ticket: the copy the product web service issued, kept in the user
// defaults ("ticketRecord"). One instance lives for the run, on the GUI thread; `record`
// notifies only when it changes field by field.
class Ticket : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasRecord READ hasRecord NOTIFY recordChanged)
    Q_PROPERTY(bool shouldWelcome READ shouldWelcome NOTIFY recordChanged)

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

Q_SIGNALS:
    void recordChanged();

private:
    void setRecord(const std::optional<Record>& record);

    std::optional<Record> m_record;
    bool m_loaded = false;
};
