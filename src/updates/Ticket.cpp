/*
 * Keeps the user's ticket as a record in the user defaults and exchanges it with a web service by
 * claiming, refreshing, signing and redeeming codes. The public operations hand a QPointer to a
 * coroutine, which tests it after a wait before using the object again, since the ticket may be
 * deleted while a request is under way. Requests carry a device identifier read from the keychain
 * first. Replies go through store(), which updates the views by signal and writes the defaults.
 * Two stored values link the operations: a code typed before there is a ticket waits for the
 * claim, and a flag tells whether the service has accepted the signature.
 */
#include "updates/Ticket.h"

#include "library/Keychain.h"
#include "net/Web.h"
#include "net/WhenFinished.h"
#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"
#include "platform/core/UserDefaults.h"
#include "updates/TicketProtocol.h"
#include "updates/TicketRules.h"

#include <QNetworkAccessManager>
#include <QUuid>

#include <stdexcept>

VANTILE_LOCAL_LOG(lcTicket, "ticket")

namespace {

const QString deviceAccount = QStringLiteral("ticketDevice");

// The ticket's keys of the user defaults.
const DefaultsKey<double> refreshedAtKey{QStringLiteral("ticketRefreshedAt"), 0};
// False while the record's signature may not have reached the service. runSign clears it, and only
// runPushName sets it, after a reply without an error; as long as it is false, a refresh sends the
// signature again and keeps the local one.
const DefaultsKey<bool> nameSyncedKey{QStringLiteral("ticketNameSynced"), false};
const DefaultsKey<QString> pendingCodeKey{QStringLiteral("ticketPendingCode")};

const QString tooShortText = QStringLiteral("That doesn't look like a code.");
const QString unreachableText =
    QStringLiteral("Couldn't reach the box office. Check the connection and try again.");

// In seconds, like the stored refresh time: 24 hours.
constexpr double refreshInterval = 86'400;

UserDefaults& defaults() {
    return UserDefaults::standard();
}

// The keychain could not tell whether a device identifier is stored: no request goes out with a
// made-up one, and nothing is written over the stored one.
class DeviceUnreadable : public std::runtime_error {
public:
    // Being a std::exception, it ends an operation through the same catch block as a failed
    // request.
    DeviceUnreadable() : std::runtime_error("The keychain could not be read.") {}
};

// The device identifier: the stored one; a new one (saved in the background) only when the
// keychain holds none. Read afresh for every request; never logged.
QCoro::Task<QString> deviceID() {
    const QFuture<Keychain::Reading> reading = Keychain::fetchReading(deviceAccount);
    const Keychain::Reading answer = co_await whenFinished(reading);
    switch (answer.outcome) {
    case Keychain::Reading::Outcome::unreadable:
        throw DeviceUnreadable();
    case Keychain::Reading::Outcome::found:
        // A stored but empty identifier counts as none and leads to a new one below.
        if (!answer.value.isEmpty()) co_return answer.value;
        break;
    case Keychain::Reading::Outcome::notFound:
        break;
    }
    // One made meanwhile by another request of this run wins.
    if (const auto known = Keychain::cached(deviceAccount); known && *known && !(*known)->isEmpty())
        co_return **known;
    // The save is not awaited: the request goes out with the new identifier at once, whether or
    // not the keychain has taken it yet.
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    (void)Keychain::store(made, deviceAccount);
    co_return made;
}

// The text a failed request is logged with: the error's fixed description, never an address.
QString failureText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// The texts are taken by value because the coroutine outlives the call that started it, and
// references would dangle after the first wait. signFinished tells only that the work has ended,
// not that the service accepted the signature.
QCoro::Task<> signAndReport(QPointer<Ticket> self, int id, QString name, QString ink) {
    if (!self) co_return;
    co_await self->sign(std::move(name), std::move(ink));
    if (self) Q_EMIT self->signFinished(id);
}

QCoro::Task<> redeemAndReport(QPointer<Ticket> self, int id, QString code) {
    if (!self) co_return;
    const bool accepted = co_await self->redeem(std::move(code));
    if (self) Q_EMIT self->redeemFinished(id, accepted);
}

} // namespace

// ---------------------------------------------------------------- the object

const QStringList& Ticket::inks() {
    return TicketRules::inks();
}

Ticket::Ticket(QObject* parent) : Ticket(Config(), parent) {}

Ticket::Ticket(Config config, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_network(std::make_unique<QNetworkAccessManager>()) {}

Ticket::~Ticket() {
    // Ends the refreshes started by startRefresh() that are still in the table.
    for (const CancelToken& token : std::as_const(m_refreshes))
        token.cancel();
}

std::optional<QUrl> Ticket::api() const {
    return TicketProtocol::interfaceAddress(m_config.serviceAddress);
}

QDateTime Ticket::betaDeadline() {
    // Midnight in the computer's own time zone, so the same issue time can fall before it on one
    // machine and after it on another.
    static const QDateTime deadline(QDate(2026, 11, 24), QTime(0, 0), Qt::LocalTime);
    return deadline;
}

QDateTime Ticket::now() const {
    return m_config.clock ? m_config.clock() : QDateTime::currentDateTimeUtc();
}

bool Ticket::shouldWelcome() const {
    return m_record && !defaults().get(DefaultsKeys::ticketWelcomed);
}

void Ticket::load() {
    if (m_loaded) return;
    // Set before reading, so a missing or unreadable stored record is not tried again, and later
    // calls cannot overwrite a newer record with the stored one.
    m_loaded = true;
    const QVariant stored = defaults().value(DefaultsKeys::ticketRecord);
    if (stored.typeId() != QMetaType::QByteArray) return;
    if (auto record = Record::fromJson(stored.toByteArray())) setRecord(record);
}

void Ticket::applyLaunchArguments(const QStringList& arguments) {
    // The stored record has to be in memory first; otherwise a later load() would still be due,
    // and the reset below would see no change to signal.
    load();
    if (arguments.contains(QStringLiteral("-resetTicket"))) {
        setRecord(std::nullopt);
        defaults().remove(DefaultsKeys::ticketRecord);
        defaults().remove(DefaultsKeys::ticketWelcomed);
        defaults().remove(refreshedAtKey);
        (void)Keychain::store(QString(), deviceAccount); // a deletion, in the background
    }
    if (arguments.contains(QStringLiteral("-ticket"))) {
        // The welcome depends on a default that sends no signal of its own, so recordChanged
        // stands in for it. With a record already welcomed the answer goes from false to true and
        // the signal is sent; without a record it stays false.
        const bool welcomed = shouldWelcome();
        defaults().remove(DefaultsKeys::ticketWelcomed);
        if (welcomed != shouldWelcome()) Q_EMIT recordChanged();
    }
}

void Ticket::store(const Record& record) {
    Record kept = record;
    // An error belongs to one reply, not to the ticket, so it is neither shown with the record nor
    // saved.
    kept.error.reset();
    setRecord(kept);
    const QByteArray bytes = kept.toJson();
    if (!bytes.isEmpty()) defaults().set(DefaultsKeys::ticketRecord, bytes); // empty: it could not be encoded
}

void Ticket::setRecord(const std::optional<Record>& record) {
    // A refresh often brings back the same record; the comparison spares the views a needless
    // update.
    if (record == m_record) return;
    m_record = record;
    Q_EMIT recordChanged();
}

void Ticket::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void Ticket::setLastError(const std::optional<QString>& message) {
    if (message == m_lastError) return;
    m_lastError = message;
    Q_EMIT lastErrorChanged();
}

void Ticket::setDraft(const std::optional<Draft>& draft) {
    const bool changed = draft != m_draft;
    m_draft = draft;
    // The signature shows the draft only while there is no record.
    if (changed && !m_record) Q_EMIT recordChanged();
    // Sent even when the draft is equal to the old one, so handlers must bear repeated calls.
    Q_EMIT draftNameChanged();
}

void Ticket::setDraftName(const QString& name) {
    // The name is kept as typed, and the ink already chosen survives; cleaning happens in runSign.
    setDraft(Draft{name, m_draft ? m_draft->ink : QStringLiteral("white")});
}

// ---------------------------------------------------------------- what the views read

QVariantList Ticket::guestList() const {
    QVariantList list;
    if (!m_record || !m_record->guests) return list;
    for (const Guest& g : *m_record->guests) {
        QVariantMap item{{QStringLiteral("no"), g.no}};
        // The "name" key is left out for a guest without one, so a view must expect it to be
        // missing.
        if (g.name) item.insert(QStringLiteral("name"), *g.name);
        list.append(item);
    }
    return list;
}

QString Ticket::name() const {
    if (m_record && m_record->name) return *m_record->name;
    // The draft is not cleared by a claim, so it still fills in when the record came back without
    // a name.
    if (m_draft) return m_draft->name;
    return QString();
}

QString Ticket::ink() const {
    if (m_record && m_record->ink) return *m_record->ink;
    if (m_draft) return m_draft->ink;
    return QStringLiteral("white");
}

QString Ticket::shareText() const {
    if (!m_record) return QString();
    return QStringLiteral("I'm No. ") + QString::number(m_record->no) +
           QStringLiteral(" on Vantile. Get it at ") + m_config.serviceAddress.toString() +
           QStringLiteral(" and enter my code ") + m_record->code +
           QStringLiteral(" when it opens \u2014 we both get a stamp.");
}

bool Ticket::isBetaTester() const {
    if (!m_record) return false;
    const std::optional<QDateTime> issued = TicketRules::parseIssued(m_record->issued);
    // An issue time that cannot be parsed counts as not a tester, and one exactly at the deadline
    // is already too late.
    return issued && *issued < betaDeadline();
}

// ---------------------------------------------------------------- the operations

QCoro::Task<> Ticket::claimIfNeeded() {
    return runClaim(QPointer<Ticket>(this));
}

QCoro::Task<> Ticket::refreshIfDue(bool force, CancelToken cancel) {
    return runRefresh(QPointer<Ticket>(this), force, std::move(cancel));
}

QCoro::Task<> Ticket::sign(QString name, QString ink) {
    return runSign(QPointer<Ticket>(this), std::move(name), std::move(ink));
}

QCoro::Task<bool> Ticket::redeem(QString code) {
    return runRedeem(QPointer<Ticket>(this), std::move(code));
}

QCoro::Task<> Ticket::runClaim(QPointer<Ticket> self) {
    if (!self) co_return;
    self->load();
    // redeem() raises the same busy flag, so a claim also gives way to a running redemption. The
    // flag is set before the first wait, so a second claim in the meantime leaves here.
    if (self->m_record || self->m_busy) co_return;
    self->setBusy(true);
    try {
        const std::optional<QUrl> api = self->api();
        // Thrown inside the try so that it is logged like any other failure and the busy flag is
        // lowered at the end.
        if (!api) throw TransportError(TransportError::Code::unsupportedURL);
        const QString device = co_await deviceID();
        if (!self) co_return;
        TicketProtocol::Fields fields{{QStringLiteral("device"), device}};
        const QString pending = defaults().get(pendingCodeKey);
        if (!pending.isEmpty()) fields.append({QStringLiteral("code"), pending});
        if (self->m_draft) {
            fields.append({QStringLiteral("name"), self->m_draft->name});
            fields.append({QStringLiteral("ink"), self->m_draft->ink});
        }
        const QUrl address = TicketProtocol::requestAddress(*api, QStringLiteral("claim"));
        const Record claimed = co_await TicketProtocol::post(*self->m_network, address, fields);
        if (!self) co_return;
        self->store(claimed);
        // Dropped only after the claim has come back; when the request throws, the code stays and
        // goes along with the next claim.
        defaults().remove(pendingCodeKey);
        qCInfo(lcTicket, "ticket No. %lld claimed", static_cast<long long>(claimed.no));
    } catch (const CancelledError&) {
    } catch (const std::exception& error) {
        qCWarning(lcTicket, "claim failed: %s", qUtf8Printable(failureText(error)));
    }
    if (self) self->setBusy(false);
}

QCoro::Task<> Ticket::runRefresh(QPointer<Ticket> self, bool force, CancelToken cancel) {
    if (!self) co_return;
    self->load();
    if (!self->m_record) co_return; // an unclaimed ticket is never fetched
    // A copy, because m_record can change during the waits below, for instance when the user signs
    // again.
    const Record old = *self->m_record;
    if (!force) {
        const double last = defaults().get(refreshedAtKey);
        const double now = double(self->now().toMSecsSinceEpoch()) / 1000.0;
        // Due only after more than a full day: a last refresh at 1,000,000 holds until 1,086,400
        // inclusive. The default of 0 makes the first refresh due.
        if (now - last <= refreshInterval) co_return;
    }
    const std::optional<QUrl> api = self->api();
    if (!api) co_return;
    try {
        const QString device = co_await deviceID();
        if (!self || cancel.isCancelled()) co_return;
        const bool oldNamed = old.name && !old.name->isEmpty();
        if (!defaults().get(nameSyncedKey) && oldNamed) {
            co_await runPushName(self, cancel); // its outcome does not stop the refresh
            // Cancelling is checked again after each wait, so a cancelled refresh stores no
            // fetched record and no refresh time.
            if (!self || cancel.isCancelled()) co_return;
        }
        const QUrl address = TicketProtocol::fetchAddress(*api, device);
        Record fetched = co_await TicketProtocol::fetch(*self->m_network, address, cancel);
        if (!self || cancel.isCancelled()) co_return;

        // A signature the service has not accepted yet is kept over the one it sent back,
        // including one made while the fetch was under way.
        const std::optional<Record>& current = self->m_record;
        if (!defaults().get(nameSyncedKey) && current && current->name && !current->name->isEmpty()) {
            fetched.name = current->name;
            fetched.ink = current->ink;
        } else if ((!fetched.name || fetched.name->isEmpty()) && oldNamed) {
            fetched.name = old.name;
            fetched.ink = old.ink;
        }
        if (fetched.no == old.no) self->store(fetched); // another number is dropped
        // Noted even when the record was dropped for its number. A failed or cancelled fetch does
        // not get here, so the next call tries again without waiting a day.
        defaults().set(refreshedAtKey, double(self->now().toMSecsSinceEpoch()) / 1000.0);
    } catch (const CancelledError&) {
    } catch (const std::exception& error) {
        qCWarning(lcTicket, "refresh failed: %s", qUtf8Printable(failureText(error)));
    }
}

QCoro::Task<> Ticket::runPushName(QPointer<Ticket> self, CancelToken cancel) {
    if (!self || !self->m_record) co_return;
    try {
        const std::optional<QUrl> api = self->api();
        if (!api) throw TransportError(TransportError::Code::unsupportedURL);
        const QString device = co_await deviceID();
        // The record is tested again because a reset can remove it during the keychain read. The
        // fields are built after that wait, so they carry the signature as it stands now.
        if (!self || !self->m_record || cancel.isCancelled()) co_return;
        const TicketProtocol::Fields fields{
            {QStringLiteral("device"), device},
            {QStringLiteral("name"), self->m_record->name.value_or(QString())},
            {QStringLiteral("ink"), self->m_record->ink.value_or(QStringLiteral("white"))},
        };
        const QUrl address = TicketProtocol::requestAddress(*api, QStringLiteral("name"));
        const Record reply = co_await TicketProtocol::post(*self->m_network, address, fields, cancel);
        if (!self || cancel.isCancelled()) co_return;
        if (reply.error) co_return; // not accepted: the signature stays marked as not sent
        self->store(reply);
        defaults().set(nameSyncedKey, true);
    } catch (const CancelledError&) {
    } catch (const std::exception& error) {
        // Failures end here and are not passed on, which lets runRefresh go on to its fetch after
        // a failed push.
        qCWarning(lcTicket, "name sync failed: %s", qUtf8Printable(failureText(error)));
    }
}

QCoro::Task<> Ticket::runSign(QPointer<Ticket> self, QString name, QString ink) {
    if (!self) co_return;
    const QString cleaned = TicketRules::cleanName(name);
    const QString checked = TicketRules::checkedInk(ink);
    if (!self->m_record) {
        // Without a ticket there is nothing to sign at the service; the draft goes out with the
        // claim instead.
        self->setDraft(Draft{cleaned, checked});
        co_return;
    }
    Record signedCopy = *self->m_record;
    signedCopy.name = cleaned;
    signedCopy.ink = checked;
    self->store(signedCopy);
    // The new signature is saved and marked as not sent before the request, so if the push fails
    // the next refresh that goes out makes up for it.
    defaults().set(nameSyncedKey, false);
    co_await runPushName(self, CancelToken());
}

QCoro::Task<bool> Ticket::runRedeem(QPointer<Ticket> self, QString typed) {
    if (!self) co_return false;
    const QString code = TicketRules::cleanCode(typed);
    // Counted after cleaning, so characters that cleanCode removes do not help: three that remain
    // are refused, four pass.
    if (TicketRules::characterCount(code) < 4) {
        self->setLastError(tooShortText);
        co_return false;
    }
    if (!self->m_record) {
        defaults().set(pendingCodeKey, code); // sent with the next claim
        // True here means only that the code was kept; the service has not seen it, and a later
        // code typed before the claim replaces it.
        co_return true;
    }
    self->setBusy(true);
    self->setLastError(std::nullopt);
    bool accepted = false;
    try {
        const std::optional<QUrl> api = self->api();
        if (!api) throw TransportError(TransportError::Code::unsupportedURL);
        const QString device = co_await deviceID();
        if (!self) co_return false;
        const TicketProtocol::Fields fields{{QStringLiteral("device"), device},
                                            {QStringLiteral("code"), code}};
        const QUrl address = TicketProtocol::requestAddress(*api, QStringLiteral("invite"));
        const Record reply = co_await TicketProtocol::post(*self->m_network, address, fields);
        if (!self) co_return false;
        if (reply.error) {
            // The service's own text is shown, and the record stays as it was.
            self->setLastError(*reply.error);
        } else {
            self->store(reply);
            accepted = true;
        }
    } catch (const CancelledError&) {
    } catch (const std::exception&) {
        if (self) self->setLastError(unreachableText);
    }
    // A wait can also end in an exception after the ticket is gone, hence the test before lowering
    // the flag.
    if (self) self->setBusy(false);
    co_return accepted;
}

// ---------------------------------------------------------------- for the views

int Ticket::signWith(const QString& name, const QString& ink) {
    // Signing, redeeming and refreshing draw from one counter, so an id names one task across all
    // three.
    const int id = ++m_lastTaskId;
    startDetached(signAndReport(QPointer<Ticket>(this), id, name, ink), lcTicket());
    return id;
}

int Ticket::redeemCode(const QString& code) {
    const int id = ++m_lastTaskId;
    startDetached(redeemAndReport(QPointer<Ticket>(this), id, code), lcTicket());
    return id;
}

namespace {

QCoro::Task<> refreshAndForget(QPointer<Ticket> self, int id, CancelToken cancel,
                               QHash<int, CancelToken>* running) {
    if (!self) co_return;
    co_await self->refreshIfDue(true, cancel);
    // The table is a member of the ticket, so the pointer to it is good only while the ticket
    // lives. After cancelRefresh() the id is already out and the removal does nothing.
    if (self) running->remove(id);
}

} // namespace

int Ticket::startRefresh() {
    const int id = ++m_lastTaskId;
    const CancelToken token;
    // Entered before the coroutine starts, since it may run to its end at once; entered
    // afterwards, a finished refresh would stay in the table.
    m_refreshes.insert(id, token);
    startDetached(refreshAndForget(QPointer<Ticket>(this), id, token, &m_refreshes), lcTicket());
    return id;
}

void Ticket::cancelRefresh(int id) {
    const auto it = m_refreshes.constFind(id);
    // An id that is unknown, finished or already cancelled is ignored.
    if (it == m_refreshes.cend()) return;
    // Copied out because erasing destroys the table's own token; the entry is gone before anything
    // reacts to the cancelling.
    const CancelToken token = *it;
    m_refreshes.erase(it);
    token.cancel();
}
