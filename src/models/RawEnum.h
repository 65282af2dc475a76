#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

// Every enumeration with a text raw value declares its table once:
//   template <> struct RawValues<MediaKind> { static constexpr std::array table{...}; };
template <class E> struct RawValues;

template <class E> std::string_view rawValue(E value) {
    for (const auto& [e, text] : RawValues<E>::table)
        if (e == value) return text;
    return {};
}

template <class E> QString rawText(E value) {
    const auto raw = rawValue(value);
    return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
}

template <class E> std::optional<E> fromRaw(std::string_view text) {
    for (const auto& [e, raw] : RawValues<E>::table)
        if (raw == text) return e;
    return std::nullopt;
}

template <class E> std::optional<E> fromRaw(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return fromRaw<E>(std::string_view(utf8.constData(), size_t(utf8.size())));
}

// Enumerations hash their raw text.
template <class E> size_t hashRaw(E value, size_t seed = 0) {
    const auto raw = rawValue(value);
    return qHash(QByteArrayView(raw.data(), qsizetype(raw.size())), seed);
}
