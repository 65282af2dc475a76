#pragma once

#include <QAnyStringView>
#include <QHashFunctions>
#include <QString>
#include <QUtf8StringView>

#include <atomic>
#include <cstdint>
#include <string_view>

static_assert(sizeof(void*) == 8, "Utf8Text keeps an offset in the top bits of a 64-bit pointer");

// Text of the bulk fields of the records: UTF-8 in one heap block shared between copies, a
// pointer wide; empty text holds no block. Reads as a QString where callers need one.
// A suffix of a text can share its block (a file's name and its path): the top 16 bits of the
// pointer, which user-space addresses leave clear, hold where in the block the text starts.
class Utf8Text {
public:
    Utf8Text() noexcept = default;
    // A lone surrogate becomes U+FFFD, as the JSON writer writes it. Explicit, so that a choice
    // between a field and a QString reads as a QString.
    explicit Utf8Text(const QString& text);
    Utf8Text& operator=(const QString& text) { return *this = Utf8Text(text); }
    // Valid UTF-8 taken as it is; other bytes as QString::fromUtf8 reads them.
    static Utf8Text fromUtf8(std::string_view utf8);

    Utf8Text(const Utf8Text& other) noexcept : m_d(other.m_d) {
        if (m_d) block()->ref.fetch_add(1, std::memory_order_relaxed);
    }
    Utf8Text(Utf8Text&& other) noexcept : m_d(other.m_d) { other.m_d = 0; }
    Utf8Text& operator=(const Utf8Text& other) noexcept {
        Utf8Text copy(other);
        swap(copy);
        return *this;
    }
    Utf8Text& operator=(Utf8Text&& other) noexcept {
        Utf8Text moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~Utf8Text() { release(); }
    void swap(Utf8Text& other) noexcept { std::swap(m_d, other.m_d); }
    void clear() noexcept { release(); }

    bool isEmpty() const { return !m_d; }
    // Bytes of UTF-8.
    qsizetype utf8Size() const { return m_d ? qsizetype(block()->size - offset()) : 0; }
    std::string_view utf8() const { return std::string_view(bytes(), size_t(utf8Size())); }
    // The text from byte `from` on, sharing this one's block where it can.
    Utf8Text suffix(qsizetype from) const;
    QUtf8StringView view() const { return QUtf8StringView(utf8().data(), utf8Size()); }
    QString toString() const;
    operator QString() const { return toString(); } // NOLINT: callers read the fields as QStrings

    friend bool operator==(const Utf8Text& a, const Utf8Text& b) {
        return a.m_d == b.m_d || a.utf8() == b.utf8();
    }
    friend bool operator==(const Utf8Text& a, const QString& b) { return QAnyStringView::equal(a.view(), b); }
    friend bool operator==(const Utf8Text& a, QLatin1StringView b) {
        return QAnyStringView::equal(a.view(), b);
    }

private:
    struct Block {
        std::atomic<std::uint32_t> ref;
        std::uint32_t size;
    };
    static constexpr int kOffsetShift = 48;
    static constexpr std::uintptr_t kPointerMask = (std::uintptr_t(1) << kOffsetShift) - 1;
    static constexpr qsizetype kMaxOffset = 0xFFFF;
    Block* block() const { return reinterpret_cast<Block*>(m_d & kPointerMask); }
    std::uint32_t offset() const { return std::uint32_t(m_d >> kOffsetShift); }
    const char* bytes() const {
        return m_d ? reinterpret_cast<const char*>(block() + 1) + offset() : nullptr;
    }
    void release() noexcept;
    static Block* allocate(qsizetype size);
    void adopt(Block* d) { m_d = reinterpret_cast<std::uintptr_t>(d); }

    std::uintptr_t m_d = 0;
};

inline size_t qHash(const Utf8Text& text, size_t seed = 0) {
    return qHash(QByteArrayView(text.utf8().data(), text.utf8Size()), seed);
}

Q_DECLARE_TYPEINFO(Utf8Text, Q_RELOCATABLE_TYPE);
