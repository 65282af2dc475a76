/*
 * Makes the persisted records known to the JSON layer by specialising Codec for them. Enums share
 * one generic codec, while records get only declarations here, with their read and write bodies in
 * Codecs.cpp.
 */
#pragma once

// JSON codecs of the persisted records. Include from .cpp files only (see JsonRead.h).

#include "models/JsonRead.h"
#include "models/Library.h"
#include "models/Tag.h"
#include "models/Watch.h"

namespace json {

// Matches any enum type, so a new enum needs no codec of its own, only support in readEnum and
// rawValue.
template <class E>
requires std::is_enum_v<E>
struct Codec<E> {
    static E read(Value& v, const Reader&) { return readEnum<E>(v); }
    static void write(JsonWriter& w, E e) { w.value(rawValue(e)); }
};

#define VANTILE_RECORD_CODEC(T)                                                                              \
    template <> struct Codec<T> {                                                                            \
        static T read(Value& v, const Reader& r);                                                            \
        static void write(JsonWriter& w, const T& value);                                                    \
    };

// A new record needs a line here and both function bodies in Codecs.cpp.
VANTILE_RECORD_CODEC(MediaFileRef)
VANTILE_RECORD_CODEC(EpisodeInfo)
VANTILE_RECORD_CODEC(MediaEntry)
VANTILE_RECORD_CODEC(LibraryDocument)
VANTILE_RECORD_CODEC(FileOverride)
VANTILE_RECORD_CODEC(WishlistItem)
VANTILE_RECORD_CODEC(PlaybackMark)
VANTILE_RECORD_CODEC(WatchState)
VANTILE_RECORD_CODEC(LibraryTag)
VANTILE_RECORD_CODEC(TagStore)

#undef VANTILE_RECORD_CODEC

} // namespace json
