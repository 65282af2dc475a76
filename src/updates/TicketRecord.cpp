// The ticket's JSON: read strictly, written compact with absent fields left out.
#include "updates/Ticket.h"

#include "models/JsonRead.h"

namespace json {

// Stands before the record's codec, since a specialisation must be declared before the first use
// that would instantiate it.
template <> struct Codec<Ticket::Guest> {
    static Ticket::Guest read(Value& v, const Reader& r) {
        Ticket::Guest g;
        Required required;
        // Walks the fields in the order they arrive, so key order does not matter, and a repeated
        // key overwrites the earlier value.
        for (auto field : v.get_object()) {
            const std::string_view key = keyOf(field);
            Value value = field.value();
            if (key == "no") {
                g.no = readInt(value);
                required.see(0);
            } else if (key == "name") {
                g.name = readOptional<QString>(value, r);
            }
        }
        // Only "no" is required; a guest without a name is valid.
        required.check(1);
        return g;
    }
    static void write(JsonWriter& w, const Ticket::Guest& g) {
        w.beginObject();
        w.field("no", g.no);
        w.field("name", g.name);
        w.endObject();
    }
};

template <> struct Codec<Ticket::Record> {
    static Ticket::Record read(Value& v, const Reader& r) {
        Ticket::Record t;
        // Each required key marks its own index, 0 to 3, and the optional ones mark none.
        Required required;
        for (auto field : v.get_object()) {
            const std::string_view key = keyOf(field);
            Value value = field.value();
            if (key == "no") {
                t.no = readInt(value);
                required.see(0);
            } else if (key == "issued") {
                t.issued = readString(value);
                required.see(1);
            } else if (key == "code") {
                t.code = readString(value);
                required.see(2);
            } else if (key == "invites") {
                t.invites = readInt(value);
                required.see(3);
            } else if (key == "invitedBy") {
                t.invitedBy = readOptional<qint64>(value, r);
            } else if (key == "invitedByName") {
                t.invitedByName = readOptional<QString>(value, r);
            } else if (key == "guests") {
                t.guests = readOptional<QList<Ticket::Guest>>(value, r);
            } else if (key == "name") {
                t.name = readOptional<QString>(value, r);
            } else if (key == "ink") {
                t.ink = readOptional<QString>(value, r);
            } else if (key == "error") {
                t.error = readOptional<QString>(value, r);
            }
        }
        // The count must match the indices above: a new required key takes index 4 and makes this
        // 5. A reply without "invites" never marks 3 and is refused here.
        required.check(4);
        return t;
    }
    // Never with the error: only the copy kept in the user defaults is written.
    static void write(JsonWriter& w, const Ticket::Record& t) {
        w.beginObject();
        w.field("no", t.no);
        w.field("issued", t.issued);
        w.field("code", t.code);
        w.field("invitedBy", t.invitedBy);
        w.field("invitedByName", t.invitedByName);
        w.field("invites", t.invites);
        // Keeps an absent list apart from an empty one: absent writes no key, empty writes the key
        // with an empty list.
        if (t.guests) {
            w.key("guests");
            Codec<QList<Ticket::Guest>>::write(w, *t.guests);
        }
        w.field("name", t.name);
        w.field("ink", t.ink);
        w.endObject();
    }
};

} // namespace json

// The date form changes nothing for these fields, as "issued" is read as plain text.
std::optional<Ticket::Record> Ticket::Record::fromJson(const QByteArray& bytes) {
    return json::decodeDocument<Ticket::Record>(bytes, DateForm::iso8601);
}

// An empty array means that encoding failed, since even the smallest record writes its four
// required fields. Reading the bytes back gives an equal record except for `error`, which write()
// drops.
QByteArray Ticket::Record::toJson() const {
    return json::encodeDocument(*this, DateForm::iso8601).value_or(QByteArray());
}
