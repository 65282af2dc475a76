#pragma once

#include "platform/core/DefaultsKeys.h"
#include "platform/core/FileWriter.h"
#include "platform/core/Installed.h"

#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <type_traits>

// The typed user-defaults store: one JSON file, read once at first use and written whole and
// atomically after every change, on the store's own writer thread: a change never waits on the
// disk, and changes made while a write runs are written together once it ends. Each value keeps its type
// across a restart: Bool, Int (qint64), Double, String, Data (QByteArray), Date (QDateTime, milliseconds) and
// arrays (QVariantList) and dictionaries (QVariantMap) of these. A missing value, or one of another type,
// reads as the caller's fallback; the only conversion is an Int read as a Double. Safe from any thread.
class UserDefaults {
public:
    using Instance = Installed<UserDefaults>;

    // The application's store: the one installed (see Installed.h).
    static UserDefaults& standard();
    // The file of the application's store: "defaults.json" in the XDG config folder as it is now.
    static QString standardFilePath();

    // `sink` replaces the atomic file write (tests use a slow or failing one).
    explicit UserDefaults(const QString& filePath, FileWriter::Sink sink = {});
    // Writes what is still waiting first.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The stored value (an invalid QVariant when there is none). Ints come back as qint64.
    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;

    bool boolValue(const QString& key, bool fallback = false) const;
    qint64 integer(const QString& key, qint64 fallback = 0) const;
    double doubleValue(const QString& key, double fallback = 0) const;
    QString string(const QString& key, const QString& fallback = {}) const;
    QByteArray data(const QString& key, const QByteArray& fallback = {}) const;
    QDateTime date(const QString& key, const QDateTime& fallback = {}) const;
    QVariantList array(const QString& key, const QVariantList& fallback = {}) const;
    QVariantMap dictionary(const QString& key, const QVariantMap& fallback = {}) const;
    // An array whose every element is text.
    QStringList stringList(const QString& key, const QStringList& fallback = {}) const;

    // The typed forms over the key table (DefaultsKeys.h): a key reads as its own type, with its
    // own fallback, and is written with a value of that type.
    template <class T> T get(const DefaultsKey<T>& key) const;
    // The stored value as it is, for a reader that checks its shape itself.
    template <class T> QVariant value(const DefaultsKey<T>& key) const { return value(key.name); }
    template <class T> void set(const DefaultsKey<T>& key, const std::type_identity_t<T>& value) {
        set(key.name, QVariant::fromValue(value));
    }
    template <class T> void remove(const DefaultsKey<T>& key) { remove(key.name); }

    // Stores the value and has the file written in the background; a failed write is logged and
    // the value stays for the run. Integer types become qint64, float becomes double,
    // a QStringList becomes an array of strings and dates are kept in UTC; an invalid QVariant
    // removes the key. Any other type (or an invalid date, a date outside the years 1-9999, a
    // string that is not valid UTF-16, an unsigned number above the qint64 range) is refused:
    // logged and not stored.
    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);

    QString filePath() const;

    // Blocks until the file holds every change made so far (or its write failed). For the quit
    // path and tests.
    void flush();

    // Equal in type and value: 3 and 3.0 differ, NaN equals NaN, -0.0 differs from 0.0, dates
    // compare by their point in time.
    static bool sameValue(const QVariant& a, const QVariant& b);

private:
    void loadLocked() const;
    void saveLocked() const;

    const QString m_path;
    mutable QMutex m_mutex;
    mutable bool m_loaded = false;
    // Set when an unreadable file could not be moved aside: it is then never overwritten.
    mutable bool m_keepFile = false;
    mutable QVariantMap m_values;
    const std::unique_ptr<FileWriter> m_writer;
};

template <class T> T UserDefaults::get(const DefaultsKey<T>& key) const {
    if constexpr (std::is_same_v<T, bool>)
        return boolValue(key.name, key.fallback);
    else if constexpr (std::is_same_v<T, qint64>)
        return integer(key.name, key.fallback);
    else if constexpr (std::is_same_v<T, double>)
        return doubleValue(key.name, key.fallback);
    else if constexpr (std::is_same_v<T, QString>)
        return string(key.name, key.fallback);
    else if constexpr (std::is_same_v<T, QByteArray>)
        return data(key.name, key.fallback);
    else if constexpr (std::is_same_v<T, QDateTime>)
        return date(key.name, key.fallback);
    else if constexpr (std::is_same_v<T, QStringList>)
        return stringList(key.name, key.fallback);
    else if constexpr (std::is_same_v<T, QVariantList>)
        return array(key.name, key.fallback);
    else if constexpr (std::is_same_v<T, QVariantMap>)
        return dictionary(key.name, key.fallback);
    else
        static_assert(!sizeof(T), "not a value type of the user defaults");
}
