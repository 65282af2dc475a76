#include "updates/Ticket.h"

#include "library/Keychain.h"
#include "platform/core/UserDefaults.h"

#include <simdjson.h>

namespace {

const QString deviceAccount = QStringLiteral("ticketDevice");

using simdjson::ondemand::json_type;
using Value = simdjson::ondemand::value;

struct Unreadable {};

QString text(Value value) {
    std::string_view s;
    if (value.get_string().get(s)) throw Unreadable{};
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

qint64 integer(Value value) {
    int64_t n = 0;
    if (value.get_int64().get(n)) throw Unreadable{};
    return n;
}

bool isNull(Value value) {
    json_type type;
    if (value.type().get(type)) throw Unreadable{};
    return type == json_type::null;
}

Ticket::Guest guest(Value value) {
    simdjson::ondemand::object object;
    if (value.get_object().get(object)) throw Unreadable{};
    Ticket::Guest g;
    bool hasNo = false;
    for (auto field : object) {
        std::string_view key;
        if (field.unescaped_key().get(key)) throw Unreadable{};
        Value v = field.value();
        if (key == "no") {
            g.no = integer(v);
            hasNo = true;
        } else if (key == "name" && !isNull(v)) {
            g.name = text(v);
        }
    }
    if (!hasNo) throw Unreadable{};
    return g;
}

// JSON text of a string.
void appendString(QByteArray& out, const QString& value) {
    out.append('"');
    for (const char c : value.toUtf8()) {
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                out.append(QByteArray("\\u00") + QByteArray::number(c, 16).rightJustified(2, '0'));
            else
                out.append(c);
        }
    }
    out.append('"');
}

void appendKey(QByteArray& out, const char* key) {
    if (out.size() > 1) out.append(',');
    out.append('"').append(key).append("\":");
}

} // namespace

std::optional<Ticket::Record> Ticket::Record::fromJson(const QByteArray& bytes) {
    try {
        simdjson::ondemand::parser parser;
        const simdjson::padded_string padded(bytes.constData(), size_t(bytes.size()));
        simdjson::ondemand::document document;
        if (parser.iterate(padded).get(document)) return std::nullopt;
        simdjson::ondemand::object object;
        if (document.get_object().get(object)) return std::nullopt;
        Record r;
        bool no = false, issued = false, code = false, invites = false;
        for (auto field : object) {
            std::string_view key;
            if (field.unescaped_key().get(key)) return std::nullopt;
            Value v = field.value();
            if (key == "no")
                r.no = integer(v), no = true;
            else if (key == "issued")
                r.issued = text(v), issued = true;
            else if (key == "code")
                r.code = text(v), code = true;
            else if (key == "invites")
                r.invites = integer(v), invites = true;
            else if (key == "invitedBy") {
                if (!isNull(v)) r.invitedBy = integer(v);
            } else if (key == "invitedByName") {
                if (!isNull(v)) r.invitedByName = text(v);
            } else if (key == "name") {
                if (!isNull(v)) r.name = text(v);
            } else if (key == "ink") {
                if (!isNull(v)) r.ink = text(v);
            } else if (key == "error") {
                if (!isNull(v)) r.error = text(v);
            } else if (key == "guests") {
                if (isNull(v)) continue;
                simdjson::ondemand::array array;
                if (v.get_array().get(array)) return std::nullopt;
                QList<Guest> guests;
                for (auto element : array) {
                    Value g;
                    if (element.get(g)) return std::nullopt;
                    guests.append(guest(g));
                }
                r.guests = guests;
            }
        }
        if (!(no && issued && code && invites)) return std::nullopt;
        return r;
    } catch (const Unreadable&) {
        return std::nullopt;
    } catch (const simdjson::simdjson_error&) {
        return std::nullopt;
    }
}

QByteArray Ticket::Record::toJson() const {
    QByteArray out("{");
    appendKey(out, "no");
    out.append(QByteArray::number(no));
    appendKey(out, "issued");
    appendString(out, issued);
    appendKey(out, "code");
    appendString(out, code);
    if (invitedBy) appendKey(out, "invitedBy"), out.append(QByteArray::number(*invitedBy));
    if (invitedByName) appendKey(out, "invitedByName"), appendString(out, *invitedByName);
    appendKey(out, "invites");
    out.append(QByteArray::number(invites));
    if (guests) {
        appendKey(out, "guests");
        out.append('[');
        for (qsizetype i = 0; i < guests->size(); ++i) {
            if (i) out.append(',');
            out.append("{\"no\":").append(QByteArray::number(guests->at(i).no));
            if (guests->at(i).name) out.append(",\"name\":"), appendString(out, *guests->at(i).name);
            out.append('}');
        }
        out.append(']');
    }
    if (name) appendKey(out, "name"), appendString(out, *name);
    if (ink) appendKey(out, "ink"), appendString(out, *ink);
    if (error) appendKey(out, "error"), appendString(out, *error);
    out.append('}');
    return out;
}

Ticket::Ticket(QObject* parent) : QObject(parent) {}

bool Ticket::shouldWelcome() const {
    if (!m_record) return false;
    const QVariant welcomed = UserDefaults::standard().value(DefaultsKeys::ticketWelcomed);
    return !(welcomed.typeId() == QMetaType::Bool && welcomed.toBool());
}

void Ticket::load() {
    if (m_loaded) return;
    m_loaded = true;
    const QVariant stored = UserDefaults::standard().value(DefaultsKeys::ticketRecord);
    if (stored.typeId() != QMetaType::QByteArray) return;
    if (auto record = Record::fromJson(stored.toByteArray())) setRecord(record);
}

void Ticket::applyLaunchArguments(const QStringList& arguments) {
    load();
    UserDefaults& defaults = UserDefaults::standard();
    if (arguments.contains(QStringLiteral("-resetTicket"))) {
        setRecord(std::nullopt);
        defaults.remove(DefaultsKeys::ticketRecord);
        defaults.remove(DefaultsKeys::ticketWelcomed);
        defaults.remove(DefaultsKeys::ticketRefreshedAt);
        (void)Keychain::store(QString(), deviceAccount);
    }
    if (arguments.contains(QStringLiteral("-ticket"))) {
        defaults.remove(DefaultsKeys::ticketWelcomed);
        Q_EMIT recordChanged(); // shouldWelcome may have turned
    }
}

QCoro::Task<> Ticket::claimIfNeeded() {
    load();
    co_return;
}

QCoro::Task<> Ticket::refreshIfDue(bool force) {
    (void)force;
    load();
    co_return;
}

void Ticket::store(const Record& record) {
    Record kept = record;
    kept.error.reset();
    setRecord(kept);
    UserDefaults::standard().set(DefaultsKeys::ticketRecord, kept.toJson());
}

void Ticket::setRecord(const std::optional<Record>& record) {
    if (record == m_record) return;
    m_record = record;
    Q_EMIT recordChanged();
}

QVariantList Ticket::guestList() const {
    QVariantList list;
    if (!m_record || !m_record->guests) return list;
    for (const Guest& g : *m_record->guests) {
        QVariantMap item{{QStringLiteral("no"), g.no}};
        if (g.name) item.insert(QStringLiteral("name"), *g.name);
        list.append(item);
    }
    return list;
}

QString Ticket::name() const {
    return m_record ? m_record->name.value_or(QString()) : QString();
}

QString Ticket::ink() const {
    return m_record && m_record->ink ? *m_record->ink : QStringLiteral("white");
}

QString Ticket::shareText() const {
    return {};
}

bool Ticket::isBetaTester() const {
    return false;
}

void Ticket::setDraftName(const QString& name) {
    m_draftName = name;
    Q_EMIT draftNameChanged();
}

void Ticket::signWith(const QString&, const QString&) {}

void Ticket::redeemCode(const QString&) {}

int Ticket::startRefresh() {
    return 0;
}

void Ticket::cancelRefresh(int) {}
