/*
 * Converts between QString's UTF-16 and the shared UTF-8 blocks, and manages the life of those
 * blocks. A new block starts with one reference, which adopt takes over at offset 0; copies add
 * references and release drops them. Empty input never gets a block, so a zero m_d is the one form
 * of empty text. Bytes are written only while a block is being filled, before a copy can share it.
 */
#include "models/Utf8Text.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <simdjson.h>

// Header and text share one allocation, with the text right behind the Block, where bytes() looks
// for it. No terminating zero is stored.
Utf8Text::Block* Utf8Text::allocate(qsizetype size) {
    void* p = std::malloc(sizeof(Block) + size_t(size));
    if (!p) throw std::bad_alloc();
    // The offset bits must be free in every address handed out.
    if (reinterpret_cast<std::uintptr_t>(p) & ~kPointerMask) std::abort();
    Block* d = new (p) Block;
    d->ref.store(1, std::memory_order_relaxed);
    d->size = std::uint32_t(size);
    return d;
}

void Utf8Text::release() noexcept {
    Block* d = block();
    // fetch_sub returns the count before the drop, so 1 means this was the last holder. The
    // acquire-release order makes other threads' use of the block finish before it is freed.
    if (d && d->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        d->~Block();
        std::free(d);
    }
    // The object reads as empty from here on, and a further release does nothing; clear() followed
    // by the destructor relies on that.
    m_d = 0;
}

Utf8Text Utf8Text::suffix(qsizetype from) const {
    const qsizetype size = utf8Size();
    if (from <= 0) return *this;
    if (from >= size) return {};
    // Offsets count from the start of the block, so they add up: byte 10 of a suffix that itself
    // starts at 5 is byte 15.
    const qsizetype start = qsizetype(offset()) + from;
    // Only 16 bits are left for the offset; a start above 65535 gets a block of its own.
    if (start > kMaxOffset) return fromUtf8(utf8().substr(size_t(from)));
    // The copy takes the reference first; after that only the offset bits are replaced.
    Utf8Text t(*this);
    t.m_d = (t.m_d & kPointerMask) | (std::uintptr_t(start) << kOffsetShift);
    return t;
}

Utf8Text::Utf8Text(const QString& text) {
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    if (n == 0) return;
    // The first pass counts the exact bytes and the second writes them. Both must sort characters
    // alike, or the writes would not fit the block.
    qsizetype length = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned c = s[i];
        if (c < 0x80)
            length += 1;
        else if (c < 0x800)
            length += 2;
        else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            length += 4;
            ++i;
        } else
            length += 3; // a lone surrogate too: U+FFFD
    }
    adopt(allocate(length));
    char* p = const_cast<char*>(bytes());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned c = s[i];
        if (c < 0x80) {
            *p++ = char(c);
        } else if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                const unsigned cp = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                ++i;
                *p++ = char(0xF0 | (cp >> 18));
                *p++ = char(0x80 | ((cp >> 12) & 0x3F));
                *p++ = char(0x80 | ((cp >> 6) & 0x3F));
                *p++ = char(0x80 | (cp & 0x3F));
            } else {
                *p++ = char(0xEF);
                *p++ = char(0xBF);
                *p++ = char(0xBD);
            }
        } else {
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        }
    }
}

Utf8Text Utf8Text::fromUtf8(std::string_view utf8) {
    if (utf8.empty()) return {};
    // Invalid bytes take the way through QString, so the block itself holds valid UTF-8 in either
    // case.
    if (!simdjson::validate_utf8(utf8.data(), utf8.size()))
        return Utf8Text(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    Utf8Text t;
    t.adopt(allocate(qsizetype(utf8.size())));
    std::memcpy(const_cast<char*>(t.bytes()), utf8.data(), utf8.size());
    return t;
}

QString Utf8Text::toString() const {
    if (!m_d) return {};
    const qsizetype n = utf8Size();
    const char* s = bytes();
    QString out(n, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    // Widens each byte as if the text were ASCII and gathers all bits in `high`. If the top bit
    // turned up anywhere, the copy is dropped and the text is decoded properly.
    unsigned char high = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        high |= c;
        d[i] = c;
    }
    if (high & 0x80) return QString::fromUtf8(s, n);
    return out;
}
