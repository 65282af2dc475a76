#pragma once

// Decoding of HTTP JSON payloads on simdjson's DOM parser, with the rules of a plain
// member-by-member decoder: a required key that is missing or null fails, an optional key that
// is missing or null reads as nothing, a value of another JSON type fails, keys nobody asks for
// are ignored. Every failure is a DecodingError naming the key path. Integers accept integral
// numbers written with a fraction or exponent (7.0); doubles accept integers.
//
// Include from .cpp files only: simdjson is a large header.
//
//     static Payload fromJson(const QByteArray& bytes) {
//         return payload::parse(bytes, [](const payload::Value& root) {
//             const payload::Object o = root.object();
//             return Payload{o.string("id"), o.optString("name"), ...};
//         });
//     }

#include "net/Web.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <simdjson.h>

#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

namespace payload {

class Object;

class Value {
public:
    Value(simdjson::dom::element element, QString path) : m_element(element), m_path(std::move(path)) {}

    bool isNull() const { return m_element.type() == simdjson::dom::element_type::NULL_VALUE; }
    bool isString() const { return m_element.type() == simdjson::dom::element_type::STRING; }
    const QString& path() const { return m_path; }

    QString string() const {
        std::string_view s;
        if (m_element.get_string().get(s)) mismatch("a string");
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    qint64 integer() const {
        switch (m_element.type()) {
        case simdjson::dom::element_type::INT64:
            return int64_t(m_element);
        case simdjson::dom::element_type::DOUBLE: {
            const double d = double(m_element);
            if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 &&
                d < 9223372036854775808.0)
                return qint64(d);
            break;
        }
        default:
            break;
        }
        mismatch("an integer");
    }
    double number() const {
        double d = 0;
        switch (m_element.type()) {
        case simdjson::dom::element_type::INT64:
            d = double(int64_t(m_element));
            break;
        case simdjson::dom::element_type::UINT64:
            d = double(uint64_t(m_element));
            break;
        case simdjson::dom::element_type::DOUBLE:
            d = double(m_element);
            break;
        default:
            mismatch("a number");
        }
        if (!std::isfinite(d)) mismatch("a finite number");
        return d;
    }
    bool boolean() const {
        bool b = false;
        if (m_element.get_bool().get(b)) mismatch("a boolean");
        return b;
    }
    inline Object object() const;

    // Each element mapped with `each(const Value&)`.
    template <class F> auto list(F each) const {
        using T = std::decay_t<decltype(each(std::declval<const Value&>()))>;
        simdjson::dom::array array;
        if (m_element.get_array().get(array)) mismatch("an array");
        QList<T> out;
        out.reserve(qsizetype(array.size()));
        qsizetype i = 0;
        for (simdjson::dom::element item : array) {
            out.append(each(Value(item, m_path + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'))));
            ++i;
        }
        return out;
    }
    QStringList strings() const {
        return list([](const Value& v) { return v.string(); });
    }

    [[noreturn]] void mismatch(const char* expected) const {
        throw DecodingError(DecodingError::Kind::typeMismatch,
                            m_path + QStringLiteral(": expected ") + QLatin1String(expected));
    }

private:
    friend class Object;
    simdjson::dom::element m_element;
    QString m_path;
};

class Object {
public:
    Object(simdjson::dom::object object, QString path) : m_object(object), m_path(std::move(path)) {}

    // The value under `key`; nothing when the key is missing or holds null.
    std::optional<Value> optional(std::string_view key) const {
        simdjson::dom::element element;
        if (m_object.at_key(key).get(element)) return std::nullopt;
        Value v(element, child(key));
        if (v.isNull()) return std::nullopt;
        return v;
    }
    Value required(std::string_view key) const {
        simdjson::dom::element element;
        if (m_object.at_key(key).get(element))
            throw DecodingError(DecodingError::Kind::keyNotFound,
                                child(key) + QStringLiteral(": key not found"));
        Value v(element, child(key));
        if (v.isNull())
            throw DecodingError(DecodingError::Kind::valueNotFound, child(key) + QStringLiteral(": null"));
        return v;
    }

    QString string(std::string_view key) const { return required(key).string(); }
    std::optional<QString> optString(std::string_view key) const {
        if (auto v = optional(key)) return v->string();
        return std::nullopt;
    }
    qint64 integer(std::string_view key) const { return required(key).integer(); }
    std::optional<qint64> optInteger(std::string_view key) const {
        if (auto v = optional(key)) return v->integer();
        return std::nullopt;
    }
    double number(std::string_view key) const { return required(key).number(); }
    std::optional<double> optNumber(std::string_view key) const {
        if (auto v = optional(key)) return v->number();
        return std::nullopt;
    }
    bool boolean(std::string_view key) const { return required(key).boolean(); }
    std::optional<bool> optBoolean(std::string_view key) const {
        if (auto v = optional(key)) return v->boolean();
        return std::nullopt;
    }
    Object object(std::string_view key) const { return required(key).object(); }
    std::optional<Object> optObject(std::string_view key) const {
        if (auto v = optional(key)) return v->object();
        return std::nullopt;
    }
    template <class F> auto list(std::string_view key, F each) const { return required(key).list(each); }
    template <class F>
    auto optList(std::string_view key, F each) const -> std::optional<decltype(list(key, each))> {
        if (auto v = optional(key)) return v->list(each);
        return std::nullopt;
    }
    QStringList strings(std::string_view key) const { return required(key).strings(); }
    std::optional<QStringList> optStrings(std::string_view key) const {
        if (auto v = optional(key)) return v->strings();
        return std::nullopt;
    }

private:
    QString child(std::string_view key) const {
        return m_path + QLatin1Char('.') + QString::fromUtf8(key.data(), qsizetype(key.size()));
    }
    simdjson::dom::object m_object;
    QString m_path;
};

inline Object Value::object() const {
    simdjson::dom::object o;
    if (m_element.get_object().get(o)) mismatch("an object");
    return Object(o, m_path);
}

// Parses the whole body and hands its root to `root`; a body that is not JSON throws
// DecodingError (dataCorrupted).
template <class F> auto parse(const QByteArray& bytes, F root) {
    simdjson::dom::parser parser;
    simdjson::dom::element element;
    if (parser.parse(bytes.constData(), size_t(bytes.size()), true).get(element))
        throw DecodingError(DecodingError::Kind::dataCorrupted, QStringLiteral("$: not valid JSON"));
    return root(Value(element, QStringLiteral("$")));
}

} // namespace payload
