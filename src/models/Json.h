#pragma once

#include "models/Utf8Text.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>

// How a record's dates appear in JSON: ISO-8601 text in the library files, seconds since
// 2001-01-01T00:00:00Z in values kept in the user defaults.
enum class DateForm { iso8601, referenceSeconds };

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Compact JSON output with keys in the order they are written. Throws JsonError on a value
// JSON cannot hold (a non-finite number).
class JsonWriter {
public:
    explicit JsonWriter(DateForm dates = DateForm::iso8601) : m_dates(dates) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(std::string_view name);
    void key(const QString& name);
    void key(const char* name) { key(std::string_view(name)); }

    void value(const QString& text);
    void value(std::string_view text);
    void value(const Utf8Text& text) { value(text.utf8()); }
    void value(const char* text) { value(std::string_view(text)); }
    void value(qint64 number);
    void value(int number) { value(qint64(number)); }
    void value(double number);
    void value(bool flag);
    void value(const QDateTime& date);

    template <class T> void field(std::string_view name, const T& v) {
        key(name);
        value(v);
    }
    // Optional fields are left out when empty.
    template <class T> void field(std::string_view name, const std::optional<T>& v) {
        if (v) {
            key(name);
            value(*v);
        }
    }

    DateForm dates() const { return m_dates; }
    QByteArray take() {
        m_out.resize(m_size);
        m_size = 0;
        return std::move(m_out);
    }
    void reserve(qsizetype bytes) {
        if (bytes > m_out.size()) m_out.resize(bytes);
    }

private:
    // Room for n more bytes at the end of the output.
    char* room(qsizetype n) {
        if (m_size + n > m_out.size()) m_out.resize(std::max<qsizetype>(m_out.size() * 2, m_size + n + 4096));
        return m_out.data() + m_size;
    }
    void put(char c) {
        *room(1) = c;
        ++m_size;
    }
    void put(const char* bytes, qsizetype n) {
        std::memcpy(room(n), bytes, size_t(n));
        m_size += n;
    }
    void separate() {
        if (m_needsComma) put(',');
    }
    void string(const char* utf8, qsizetype length);
    void string(const QString& text);

    QByteArray m_out; // m_size bytes used
    qsizetype m_size = 0;
    DateForm m_dates;
    bool m_needsComma = false;
};

// The dates a record holds: 0001-01-01T00:00:00Z up to the end of 9999-12-31 UTC, the years the
// ISO-8601 form writes in four digits. Readers refuse others and the writer does not write them.
bool isRecordDate(const QDateTime& date);
// Whole seconds since 1970 as a record date; nothing outside the record years.
std::optional<QDateTime> recordDateFromUnixSeconds(qint64 seconds);
// The current time in whole seconds, as a save keeps it.
QDateTime currentRecordDate();

// Whole-second UTC text "2024-03-05T10:20:30Z"; fractions are dropped.
QByteArray formatIsoDate(const QDateTime& date);
// The same into `out` (at least 40 bytes); returns the length.
int formatIsoDate(const QDateTime& date, char* out);
// Reads "YYYY-MM-DDTHH:MM:SSZ" or with a "+HH:MM"/"-HH:MM" offset; nothing else, and nothing
// that falls outside the record years once the offset is applied.
std::optional<QDateTime> parseIsoDate(std::string_view text);

// Seconds since 2001-01-01T00:00:00Z, and back to the millisecond; an invalid date outside the
// record years.
double referenceSeconds(const QDateTime& date);
QDateTime fromReferenceSeconds(double seconds);

// Strict decoding and compact encoding of the persisted records and their containers.
// Decoding yields nothing when any part does not read; encoding yields nothing when a value
// cannot be written.
template <class T> std::optional<T> decodeJson(const QByteArray& bytes, DateForm dates = DateForm::iso8601);
template <class T> std::optional<QByteArray> encodeJson(const T& value, DateForm dates = DateForm::iso8601);
