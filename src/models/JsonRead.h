/*
 * Turns JSON bytes into typed values and back through Codec<T>, where container codecs call the
 * codec of their element type, so one bad element fails the whole document. Errors travel as
 * exceptions, from simdjson's result conversions or from fail(), and become an empty result only
 * in decodeDocument and encodeDocument. Parsing is on demand: the parser moves forward through the
 * text as values are read, so codecs must take keys and values in document order and copy any text
 * they keep before the parser goes away.
 */
#pragma once

// Strict reading on simdjson's on-demand parser. Include from .cpp files only: simdjson is a
// large header.

#include "models/Json.h"
#include "models/RawEnum.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <simdjson.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace json {

using Value = simdjson::ondemand::value;
using Object = simdjson::ondemand::object;

// Settings handed down unchanged through the nested codecs; of those here, only the date codec
// acts on them.
struct Reader {
    DateForm dates = DateForm::iso8601;
};

// Being noreturn, it can end a branch of a function that returns a value, as in readInt.
[[noreturn]] inline void fail(const char* what) {
    throw JsonError(what);
}

inline bool isNull(Value& v) {
    // Asking for the type does not consume the value, so it can still be read afterwards.
    return v.type() == simdjson::ondemand::json_type::null;
}

// UTF-8 to QString with a fast path for the common all-ASCII text.
inline QString toQString(std::string_view s) {
    const qsizetype n = qsizetype(s.size());
    QString out(n, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    // Collects the top bits of all bytes, so one test after the loop replaces a branch per
    // character. If any byte was 0x80 or above, the widened copy is wrong and is thrown away for a
    // real UTF-8 decode.
    unsigned char high = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[size_t(i)]);
        high |= c;
        d[i] = c;
    }
    if (high & 0x80) return QString::fromUtf8(s.data(), n);
    return out;
}

inline QString readString(Value& v) {
    // The view points into the parser's own buffer, so it is copied into the QString here. A value
    // of another type, null included, throws.
    return toQString(v.get_string());
}

// A field's key as text. Keys without escapes are read in place; others are unescaped.
inline std::string_view keyOf(simdjson::simdjson_result<simdjson::ondemand::field>& field) {
    // raw() points just past the opening quote. The scan needs no length because the parser has
    // already rejected unclosed strings.
    const char* raw = field.key().value().raw();
    const char* end = raw;
    while (*end != '"' && *end != '\\')
        ++end;
    // This view points into the document's bytes and is valid only as long as they are.
    if (*end == '"') return std::string_view(raw, size_t(end - raw));
    return field.unescaped_key();
}

// Integers refuse a fractional value; an integral number written with a fraction or
// exponent (1995.0) reads as the integer.
inline qint64 readInt(Value& v) {
    simdjson::ondemand::number n = v.get_number();
    switch (n.get_number_type()) {
    case simdjson::ondemand::number_type::signed_integer:
        return n.get_int64();
    // simdjson reports this type only for integers above the qint64 maximum, so none of them could
    // fit.
    case simdjson::ondemand::number_type::unsigned_integer:
        fail("integer out of range");
    case simdjson::ondemand::number_type::floating_point_number: {
        const double d = n.get_double();
        // The upper bound is exclusive because 2^63 is a double while 2^63 - 1 is not, and casting
        // 2^63 would be undefined. The negated form also refuses NaN. So 1995.0 passes and 1995.5
        // fails.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || std::trunc(d) != d)
            fail("not an integer");
        return qint64(d);
    }
    }
    fail("not a number");
}

// Doubles accept integer numbers too.
inline double readDouble(Value& v) {
    const double d = v.get_double();
    // Keeps out values that JsonWriter would refuse to write back.
    if (!std::isfinite(d)) fail("number out of range");
    return d;
}

inline bool readBool(Value& v) {
    return v.get_bool();
}

// The form comes from the reader's setting and is not detected from the value: ISO text fails when
// seconds are expected, and a number fails when text is. Either way the result lies within the
// record years.
inline QDateTime readDate(Value& v, const Reader& r) {
    if (r.dates == DateForm::referenceSeconds) {
        const QDateTime d = fromReferenceSeconds(readDouble(v));
        if (!d.isValid()) fail("date out of range");
        return d;
    }
    const std::string_view s = v.get_string();
    auto d = parseIsoDate(s);
    if (!d) fail("not an ISO-8601 date");
    return *d;
}

template <class E> E readEnum(Value& v) {
    auto e = fromRaw<E>(std::string_view(v.get_string()));
    // An unknown name has no fallback value; it fails the whole document.
    if (!e) fail("unknown raw value");
    return *e;
}

// Codec<T>::read / Codec<T>::write: one per record and container.
template <class T> struct Codec;

template <> struct Codec<QString> {
    static QString read(Value& v, const Reader&) { return readString(v); }
    static void write(JsonWriter& w, const QString& s) { w.value(s); }
};
template <> struct Codec<Utf8Text> {
    static Utf8Text read(Value& v, const Reader&) { return Utf8Text::fromUtf8(v.get_string()); }
    static void write(JsonWriter& w, const Utf8Text& s) { w.value(s); }
};
template <> struct Codec<qint64> {
    static qint64 read(Value& v, const Reader&) { return readInt(v); }
    static void write(JsonWriter& w, qint64 n) { w.value(n); }
};
template <> struct Codec<double> {
    static double read(Value& v, const Reader&) { return readDouble(v); }
    static void write(JsonWriter& w, double n) { w.value(n); }
};
template <> struct Codec<bool> {
    static bool read(Value& v, const Reader&) { return readBool(v); }
    static void write(JsonWriter& w, bool b) { w.value(b); }
};
template <> struct Codec<QDateTime> {
    static QDateTime read(Value& v, const Reader& r) { return readDate(v, r); }
    static void write(JsonWriter& w, const QDateTime& d) { w.value(d); }
};

template <class T> struct Codec<QList<T>> {
    static QList<T> read(Value& v, const Reader& r) {
        QList<T> out;
        for (auto element : v.get_array()) {
            // Codecs take the value by non-const reference, so it needs a name. Unwrapping it also
            // throws if the parser hit an error at this element.
            Value item = element.value();
            out.append(Codec<T>::read(item, r));
        }
        // A decoded document is held for long: no room to grow.
        if (out.capacity() > out.size()) out.squeeze();
        return out;
    }
    static void write(JsonWriter& w, const QList<T>& list) {
        w.beginArray();
        for (const T& item : list)
            Codec<T>::write(w, item);
        w.endArray();
    }
};

// Sets are arrays in no particular order; repeated members read as one.
template <class T> struct Codec<QSet<T>> {
    static QSet<T> read(Value& v, const Reader& r) {
        QSet<T> out;
        // Sized up front: rehashing as members arrive costs more than a second look.
        simdjson::ondemand::array array = v.get_array();
        // Counting walks the array and then rewinds it, so the loop still starts at the first
        // element. With repeats the count is only an upper bound: [3,3,5] reserves three and keeps
        // two.
        out.reserve(qsizetype(array.count_elements()));
        for (auto element : array) {
            Value item = element.value();
            out.insert(Codec<T>::read(item, r));
        }
        return out;
    }
    // Follows the set's iteration order, so equal sets may encode to different bytes.
    static void write(JsonWriter& w, const QSet<T>& set) {
        w.beginArray();
        for (const T& item : set)
            Codec<T>::write(w, item);
        w.endArray();
    }
};

// Maps with text keys are JSON objects.
template <class T> struct Codec<QHash<QString, T>> {
    static QHash<QString, T> read(Value& v, const Reader& r) {
        QHash<QString, T> out;
        simdjson::ondemand::object object = v.get_object();
        out.reserve(qsizetype(object.count_fields()));
        for (auto field : object) {
            // The key has to be taken before the value, since reading the value moves the parser
            // past it.
            const std::string_view key = keyOf(field);
            Value item = field.value();
            // A repeated key keeps its last value: {"a":1,"a":2} reads as 2.
            out.insert(toQString(key), Codec<T>::read(item, r));
        }
        return out;
    }
    static void write(JsonWriter& w, const QHash<QString, T>& map) {
        w.beginObject();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            w.key(it.key());
            Codec<T>::write(w, it.value());
        }
        w.endObject();
    }
};

template <class T> T read(Value& v, const Reader& r) {
    return Codec<T>::read(v, r);
}

// An optional field: null or a value.
template <class T> std::optional<T> readOptional(Value& v, const Reader& r) {
    // Tested first because the codec for T would normally throw on null. JsonWriter::field leaves
    // an empty optional out altogether, so null is accepted here without being what it writes.
    if (isNull(v)) return std::nullopt;
    return Codec<T>::read(v, r);
}

// Tracks which required keys of a record were seen.
class Required {
public:
    // `bit` must be below 32. Seeing a key twice changes nothing.
    void see(unsigned bit) { m_seen |= 1u << bit; }
    void check(unsigned count) const {
        // Bits 0 to count - 1 must be set and no others. For count 3 the mask is 7, so seeing only
        // keys 0 and 2 gives 5 and fails. Shifting by 32 would be undefined, hence the separate
        // case.
        if (m_seen != (count >= 32 ? ~0u : (1u << count) - 1)) fail("a required key is missing");
    }

private:
    unsigned m_seen = 0;
};

// Parses a whole document as T; nothing when any part does not read.
template <class T> std::optional<T> decodeDocument(const QByteArray& bytes, DateForm dates) {
    try {
        simdjson::ondemand::parser parser;
        simdjson::padded_string padded;
        simdjson::padded_string_view view;
        // simdjson may read up to SIMDJSON_PADDING bytes past the end. When the array's spare
        // capacity covers that, the bytes are parsed in place without a copy.
        if (size_t(bytes.capacity()) >= size_t(bytes.size()) + simdjson::SIMDJSON_PADDING) {
            view = simdjson::padded_string_view(bytes.constData(), size_t(bytes.size()),
                                                size_t(bytes.capacity()));
        } else {
            // `padded` is declared outside this block because the view points into it for the
            // whole parse.
            padded = simdjson::padded_string(bytes.constData(), size_t(bytes.size()));
            view = padded;
        }
        simdjson::ondemand::document doc = parser.iterate(view);
        // simdjson gives a root value only for an object or an array; a bare scalar document
        // throws and so reads as nothing.
        Value root = doc.get_value();
        T out = Codec<T>::read(root, Reader{dates});
        // Once the root is consumed, the parser must stand at the end of the input. Text such as
        // {} {} still has content there and is refused.
        if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS)
            return std::nullopt; // trailing content
        return out;
    } catch (const simdjson::simdjson_error&) {
        return std::nullopt;
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

template <class T> std::optional<QByteArray> encodeDocument(const T& value, DateForm dates) {
    try {
        // The writer is local, so output half written before an exception is dropped with it.
        JsonWriter w(dates);
        Codec<T>::write(w, value);
        return w.take();
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

} // namespace json
