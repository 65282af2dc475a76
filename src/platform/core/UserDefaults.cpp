/*
 * Keeps a key-value store in memory and mirrors it to a JSON file. The first access reads and
 * decodes the file under the mutex; later ones use the map. A change is reduced to a small set of
 * types, compared with the stored value, and, when it differs, put into the map and queued on the
 * writer with a copy of the whole map. The normalising, encoding and decoding steps must accept
 * the same values: one that can be written but not read back makes the whole file unreadable at
 * the next load.
 */
#include "platform/core/UserDefaults.h"

#include "platform/core/Logging.h"
#include "platform/core/Paths.h"
#include "platform/core/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

// The file is a JSON object mapping each key to a tagged value, an object with exactly one
// member whose name is the type: {"bool": true}, {"int": "42"}, {"double": "3"},
// {"string": "..."}, {"data": "<base64>"}, {"date": "2024-05-01T10:00:00.250Z"},
// {"array": [<tagged>...]}, {"dict": {"key": <tagged>...}}. Numbers are written as text so that
// every qint64 and every double (not-a-number and infinities too) comes back exactly.

namespace {

// These names are part of the file format. Changing one makes existing files that use it fail to
// decode, and such a file is set aside as a whole.
const QString kBool = QStringLiteral("bool");
const QString kInt = QStringLiteral("int");
const QString kDouble = QStringLiteral("double");
const QString kString = QStringLiteral("string");
const QString kData = QStringLiteral("data");
const QString kDate = QStringLiteral("date");
const QString kArray = QStringLiteral("array");
const QString kDict = QStringLiteral("dict");

// ---- normalising what callers hand in

std::optional<QVariant> normalised(const QVariant& value);

// One refused element refuses the whole list, so a list is never stored with elements missing.
std::optional<QVariant> normalisedList(const QVariantList& list) {
    QVariantList out;
    out.reserve(list.size());
    for (const QVariant& element : list) {
        auto n = normalised(element);
        if (!n) return std::nullopt;
        out.append(*n);
    }
    return QVariant(out);
}

// Reduces a value to the types encode() has a case for, or refuses it with nullopt. Containers are
// walked recursively, so an int inside a list or map becomes a qint64 as well. The typed getters
// and sameValue() compare exact type ids and depend on this.
std::optional<QVariant> normalised(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QVariant(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong n = value.toULongLong();
        // The largest qint64 is 9223372036854775807; one more would turn negative in the cast
        // below, so it is refused.
        if (n > qulonglong(std::numeric_limits<qint64>::max())) return std::nullopt;
        return QVariant(qint64(n));
    }
    case QMetaType::Float:
    case QMetaType::Double:
        return QVariant(value.toDouble());
    case QMetaType::QString: {
        const QString text = value.toString();
        // decode() makes the same test. Text let through here but refused there would cost the
        // whole file at the next load.
        if (!text.isValidUtf16()) return std::nullopt;
        return QVariant(text);
    }
    case QMetaType::QByteArray:
        return value;
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid()) return std::nullopt;
        const QDateTime utc = date.toUTC();
        // The file form has a four-digit year. The test comes after the change to UTC because that
        // can cross a year's end: 9999-12-31T23:30 at UTC-1 is already in the year 10000 and is
        // refused.
        if (utc.date().year() < 1 || utc.date().year() > 9999) return std::nullopt;
        return QVariant(utc);
    }
    // Stored as a plain list of strings, the one list type the file has; stringList() turns it
    // back.
    case QMetaType::QStringList: {
        QVariantList out;
        for (const QString& text : value.toStringList()) {
            if (!text.isValidUtf16()) return std::nullopt;
            out.append(text);
        }
        return QVariant(out);
    }
    case QMetaType::QVariantList:
        return normalisedList(value.toList());
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QVariantMap out;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!it.key().isValidUtf16()) return std::nullopt;
            auto n = normalised(it.value());
            if (!n) return std::nullopt;
            out.insert(it.key(), *n);
        }
        return QVariant(out);
    }
    // An invalid QVariant inside a list or map ends here too, and takes its whole container with
    // it.
    default:
        return std::nullopt;
    }
}

// ---- encoding

template <class T> QString numberText(T number) {
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // whatever the locale: 0.1 gives "0.1" and 3.0 gives "3". The longest qint64 takes 20
    // characters and the longest double 24, so the buffer cannot run out and the error code needs
    // no test.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QJsonObject tagged(const QString& tag, const QJsonValue& payload) {
    QJsonObject object;
    object.insert(tag, payload);
    return object;
}

QJsonObject encode(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return tagged(kBool, value.toBool());
    case QMetaType::LongLong:
        return tagged(kInt, numberText(value.toLongLong()));
    case QMetaType::Double:
        return tagged(kDouble, numberText(value.toDouble()));
    case QMetaType::QString:
        return tagged(kString, value.toString());
    case QMetaType::QByteArray:
        return tagged(kData, QString::fromLatin1(value.toByteArray().toBase64()));
    case QMetaType::QDateTime:
        // UTC with milliseconds gives three fraction digits and a final "Z", the fixed length that
        // parseDate() insists on.
        return tagged(kDate, value.toDateTime().toUTC().toString(Qt::ISODateWithMs));
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant& element : value.toList())
            array.append(encode(element));
        return tagged(kArray, array);
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QJsonObject object;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert(it.key(), encode(it.value()));
        return tagged(kDict, object);
    }
    default:
        return {}; // set() stores normalised values only
    }
}

// ---- decoding, strict: anything unexpected makes the whole file unreadable

template <class T> std::optional<T> parseNumber(const QString& text) {
    // A character outside Latin-1 becomes "?", which from_chars does not accept as part of a
    // number.
    const QByteArray latin = text.toLatin1();
    T number{};
    const char* end = latin.constData() + latin.size();
    const auto result = std::from_chars(latin.constData(), end, number);
    // from_chars stops at the first character it cannot use and still reports success, so "42x" is
    // caught by the end pointer. A number out of range, such as 9223372036854775808 for a qint64,
    // is caught by the error code.
    if (result.ec != std::errc() || result.ptr != end || latin.isEmpty()) return std::nullopt;
    return number;
}

std::optional<QDateTime> parseDate(const QString& text) {
    // Exactly the form encode() writes: yyyy-MM-ddTHH:mm:ss.zzzZ
    static const QString pattern = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ");
    // The pattern serves only for its length of 24. "2024-05-01T10:00:00Z" is a valid ISO date but
    // has 20 characters, so it is refused.
    if (text.size() != pattern.size() || !text.endsWith(QLatin1Char('Z'))) return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid() || date.timeSpec() != Qt::UTC) return std::nullopt;
    return date;
}

// The inverse of encode(). A nullopt from any depth passes up through each enclosing list and map
// to parseFile().
std::optional<QVariant> decode(const QJsonValue& json) {
    if (!json.isObject()) return std::nullopt;
    const QJsonObject object = json.toObject();
    // Also guards the two reads of begin() below, which need a member to be there.
    if (object.size() != 1) return std::nullopt;
    const QString tag = object.begin().key();
    const QJsonValue payload = object.begin().value();

    if (tag == kBool) {
        if (!payload.isBool()) return std::nullopt;
        return QVariant(payload.toBool());
    }
    if (tag == kArray) {
        if (!payload.isArray()) return std::nullopt;
        QVariantList list;
        for (const QJsonValue& element : payload.toArray()) {
            auto v = decode(element);
            if (!v) return std::nullopt;
            list.append(*v);
        }
        return QVariant(list);
    }
    if (tag == kDict) {
        if (!payload.isObject()) return std::nullopt;
        const QJsonObject members = payload.toObject();
        QVariantMap map;
        for (auto it = members.begin(); it != members.end(); ++it) {
            if (!it.key().isValidUtf16()) return std::nullopt; // set() would refuse it
            auto v = decode(it.value());
            if (!v) return std::nullopt;
            map.insert(it.key(), *v);
        }
        return QVariant(map);
    }
    // The tags still to be tested carry text, so {"int": 42} with a bare number is refused here.
    // An unknown tag runs on to the last return.
    if (!payload.isString()) return std::nullopt;
    const QString text = payload.toString();
    // A lone surrogate escape ("\ud800") reads into text that set() would refuse.
    if (tag == kString) return text.isValidUtf16() ? std::optional<QVariant>(QVariant(text)) : std::nullopt;
    if (tag == kInt) {
        auto n = parseNumber<qint64>(text);
        return n ? std::optional<QVariant>(QVariant(*n)) : std::nullopt;
    }
    if (tag == kDouble) {
        auto d = parseNumber<double>(text);
        return d ? std::optional<QVariant>(QVariant(*d)) : std::nullopt;
    }
    if (tag == kData) {
        // Without the abort option, characters outside the base64 alphabet would be skipped and
        // damaged data would load as different bytes. The test below looks at the decoding status,
        // not the length, so an empty string gives an empty array.
        auto bytes = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes) return std::nullopt;
        return QVariant(*bytes);
    }
    if (tag == kDate) {
        auto date = parseDate(text);
        return date ? std::optional<QVariant>(QVariant(*date)) : std::nullopt;
    }
    return std::nullopt;
}

// All or nothing: one bad value gives up the whole map. An empty file is not valid JSON and counts
// as unreadable, while "{}" is a valid store with no keys.
std::optional<QVariantMap> parseFile(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    QVariantMap values;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.key().isValidUtf16()) return std::nullopt;
        auto v = decode(it.value());
        if (!v) return std::nullopt;
        values.insert(it.key(), *v);
    }
    return values;
}

// Renames an unreadable file to "<name>.unreadable-<UTC time>" (plus "-2", "-3"... when taken).
bool moveAside(const QString& path) {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = path + QStringLiteral(".unreadable-") + stamp;
    // The stamp counts whole seconds, so a second file set aside within the same second gets "-2".
    // A failed rename ends the search at once; only a name already taken moves on to the next
    // number.
    for (int n = 1; n <= 100; ++n) {
        const QString target = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        if (QFileInfo::exists(target)) continue;
        return QFile::rename(path, target);
    }
    return false;
}

} // namespace

UserDefaults& UserDefaults::standard() {
    return Instance::get("UserDefaults::standard");
}

// Asking for the path also creates the config folder, as configDirectory() does so on each call.
QString UserDefaults::standardFilePath() {
    return Paths::configDirectory() + QStringLiteral("/defaults.json");
}

// Touches no file: reading waits for the first access. An empty sink makes the writer use its
// atomic write.
UserDefaults::UserDefaults(const QString& filePath, FileWriter::Sink sink)
    : m_path(filePath), m_writer(std::make_unique<FileWriter>(std::move(sink))) {}

// Destroying the writer waits for the queued saves and gives a failed one its last try, so a
// change made just before needs no flush().
UserDefaults::~UserDefaults() = default;

// Does not take the store's mutex, so other threads can read and change values while this waits on
// the disk.
void UserDefaults::flush() {
    m_writer->flush();
}

QString UserDefaults::filePath() const {
    return m_path;
}

// Call with m_mutex held. It is const because plain reads trigger it. The flag is set before the
// reading, so a load that fails is not tried again.
void UserDefaults::loadLocked() const {
    if (m_loaded) return;
    m_loaded = true;
    const WholeFile::Read file = WholeFile::read(m_path);
    using Outcome = WholeFile::Read::Outcome;
    // A FIFO or a device in its place is no file of ours: the store starts empty, and the first
    // change writes a file there.
    if (file.outcome == Outcome::missing || file.outcome == Outcome::notRegular) return;
    // A file that is there but could not be read leaves this empty, and so goes the same way as
    // one that does not decode.
    std::optional<QVariantMap> values;
    if (file.outcome == Outcome::read) values = parseFile(file.bytes);
    if (values) {
        m_values = std::move(*values);
        return;
    }
    if (moveAside(m_path)) {
        qCWarning(lcDefaults) << "Unreadable defaults file" << m_path << "moved aside; starting empty"
                              << (file.reason.isEmpty() ? QStringLiteral("(it does not decode)")
                                                        : file.reason);
    } else {
        // Turns saveLocked() into a no-op from here on, since a save would replace the very file
        // that could not be moved.
        m_keepFile = true;
        qCWarning(lcDefaults) << "Unreadable defaults file" << m_path
                              << "could not be moved aside; changes are kept for this run only";
    }
}

// Call with m_mutex held. QVariantMap is implicitly shared, so the captured copy is cheap, and the
// next change detaches the store's map from it. Each save holds the whole map, which is why the
// writer may drop an older waiting one. The returned future is ignored: the writer itself logs a
// failure and tries again.
void UserDefaults::saveLocked() const {
    if (m_keepFile) return;
    // Saves are queued in the order of the changes, under the lock; the writer encodes this copy.
    m_writer->save(m_path, [values = m_values]() -> std::optional<QByteArray> {
        QJsonObject object;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            object.insert(it.key(), encode(it.value()));
        return QJsonDocument(object).toJson(QJsonDocument::Indented);
    });
}

QVariant UserDefaults::value(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    loadLocked();
    // A missing key gives an invalid QVariant, which typed() treats as a wrong type and answers
    // with the fallback.
    return m_values.value(key);
}

bool UserDefaults::contains(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    loadLocked();
    return m_values.contains(key);
}

namespace {
// Asks for the exact type and does not let QVariant convert: the stored string "42" read through
// integer() gives the fallback, not 42.
template <class T> T typed(const QVariant& v, QMetaType::Type type, const T& fallback) {
    return v.typeId() == type ? v.value<T>() : fallback;
}
} // namespace

bool UserDefaults::boolValue(const QString& key, bool fallback) const {
    return typed(value(key), QMetaType::Bool, fallback);
}

qint64 UserDefaults::integer(const QString& key, qint64 fallback) const {
    return typed(value(key), QMetaType::LongLong, fallback);
}

double UserDefaults::doubleValue(const QString& key, double fallback) const {
    const QVariant v = value(key);
    // A whole number set as an int is stored as a qint64, so it is accepted here; integer() does
    // not accept a stored double in return. Above 2^53 the result is rounded: 9007199254740993
    // reads as 9007199254740992.
    if (v.typeId() == QMetaType::LongLong) return double(v.toLongLong());
    return typed(v, QMetaType::Double, fallback);
}

QString UserDefaults::string(const QString& key, const QString& fallback) const {
    return typed(value(key), QMetaType::QString, fallback);
}

QByteArray UserDefaults::data(const QString& key, const QByteArray& fallback) const {
    return typed(value(key), QMetaType::QByteArray, fallback);
}

QDateTime UserDefaults::date(const QString& key, const QDateTime& fallback) const {
    return typed(value(key), QMetaType::QDateTime, fallback);
}

QVariantList UserDefaults::array(const QString& key, const QVariantList& fallback) const {
    return typed(value(key), QMetaType::QVariantList, fallback);
}

QVariantMap UserDefaults::dictionary(const QString& key, const QVariantMap& fallback) const {
    return typed(value(key), QMetaType::QVariantMap, fallback);
}

// One element that is not a string gives the fallback for the whole list. A stored empty list
// gives an empty list, not the fallback.
QStringList UserDefaults::stringList(const QString& key, const QStringList& fallback) const {
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QVariantList) return fallback;
    QStringList out;
    for (const QVariant& item : stored.toList()) {
        if (item.typeId() != QMetaType::QString) return fallback;
        out.append(item.toString());
    }
    return out;
}

void UserDefaults::set(const QString& key, const QVariant& value) {
    if (!value.isValid()) {
        remove(key);
        return;
    }
    // Done before the lock is taken, as it needs nothing from the store.
    const std::optional<QVariant> stored = key.isValidUtf16() ? normalised(value) : std::nullopt;
    if (!stored) {
        // Names the key and the type but not the value, which could be private. The value stored
        // before stays in place.
        qCWarning(lcDefaults) << "Refused to store" << key << "as a" << value.typeName();
        return;
    }
    QMutexLocker lock(&m_mutex);
    loadLocked();
    auto it = m_values.constFind(key);
    // Setting an equal value again queues no write. The file must be loaded by now, or the
    // comparison would run against an empty map.
    if (it != m_values.cend() && sameValue(*it, *stored)) return;
    m_values.insert(key, *stored);
    saveLocked();
}

void UserDefaults::remove(const QString& key) {
    QMutexLocker lock(&m_mutex);
    loadLocked();
    // Removing a key that is not there leaves the file alone.
    if (m_values.remove(key) == 0) return;
    saveLocked();
}

bool UserDefaults::sameValue(const QVariant& a, const QVariant& b) {
    // QVariant's own == converts between number types and finds the qint64 1 equal to the double
    // 1.0. Here they differ, since they have different tags in the file and different getters
    // accept them.
    if (a.typeId() != b.typeId()) return false;
    switch (a.typeId()) {
    case QMetaType::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        // NaN never equals itself under ==, so setting it again would write the file each time.
        // 0.0 and -0.0 are equal under == but are written as "0" and "-0", so the sign is compared
        // too.
        return (std::isnan(x) && std::isnan(y)) || (x == y && std::signbit(x) == std::signbit(y));
    }
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size()) return false;
        // Goes through sameValue() for each element, so the rules for types and doubles hold at
        // any depth.
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!sameValue(x[i], y[i])) return false;
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap(), y = b.toMap();
        if (x.size() != y.size()) return false;
        // Both maps are sorted by key and equally long, so walking them in step pairs equal keys,
        // and j needs no end test of its own.
        for (auto i = x.cbegin(), j = y.cbegin(); i != x.cend(); ++i, ++j)
            if (i.key() != j.key() || !sameValue(i.value(), j.value())) return false;
        return true;
    }
    case QMetaType::QDateTime:
        // Compares the instant in milliseconds, the same precision as the file's.
        return a.toDateTime().toMSecsSinceEpoch() == b.toDateTime().toMSecsSinceEpoch();
    default:
        return a == b;
    }
}
