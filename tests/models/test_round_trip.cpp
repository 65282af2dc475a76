// Whatever the record reader accepts, the writer writes and the reader takes back unchanged:
// decode -> encode -> decode gives the same value, for generated records and mutated files.

#include "../fuzz/FuzzSupport.h"

#include "models/Json.h"
#include "models/Library.h"
#include "models/Tag.h"
#include "models/Watch.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

QDateTime utc(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss), Qt::UTC);
}

// Records with every field drawn at random, edge values included: text with escapes, control
// characters, non-ASCII and astral characters; integers at the 64-bit limits; doubles of every
// magnitude; dates across the whole record range, with and without milliseconds; addresses
// the reader takes and addresses it refuses.
class RecordGenerator {
public:
    // The field draws and the mutations in checkType share the one random source seeded here, so
    // adding or reordering a draw can change the values that follow it.
    explicit RecordGenerator(uint64_t seed) : m(seed) {}

    // Joins up to three fixed pieces, which may repeat, so escapes, control characters and astral
    // characters also occur next to each other and next to plain text. No pieces at all gives an
    // empty string.
    QString text() {
        static const char16_t* const pieces[] = {
            u"",           u"Harbour Lights",       u"a\"b\\c", u"\n\t\r\b\f", u"\u0001\u001f", u"é", u"—",
            u"\U0001F3AC", u"/media/tv/S01E01.mkv", u"|",       u"x"};
        QString out;
        for (int i = int(m.below(4)); i > 0; --i)
            out += QString::fromUtf16(pieces[m.below(std::size(pieces))]);
        // The largest result is 0xD7FE, just below the surrogates that begin at 0xD800, so this is
        // always a complete character and may be used in canonical records too.
        if (m.below(8) == 0) out += QChar(char16_t(0x20 + m.below(0xD7FF - 0x20)));
        // An unpaired surrogate has no valid UTF-8 form, so such a text cannot be expected to come
        // back equal. It is therefore kept out of canonical records and used only to test that the
        // written value is stable.
        if (!canonical && m.below(8) == 0)
            out += QChar(char16_t(0xD800 + m.below(0x800))); // a lone surrogate
        return out;
    }
    // Mixes both 64-bit limits, zero, arbitrary bit patterns and small numbers from -10 to 189.
    // The limits catch a reader or writer that passes integers through a double, which holds whole
    // numbers exactly only up to 2 to the power 53.
    qint64 integer() {
        switch (m.below(5)) {
        case 0:
            return std::numeric_limits<qint64>::max();
        case 1:
            return std::numeric_limits<qint64>::min();
        case 2:
            return 0;
        case 3:
            return qint64(m.next());
        default:
            return qint64(m.below(200)) - 10;
        }
    }
    // Must return finite values only: the writer refuses NaN and infinity, and checkType asserts
    // that each generated value can be written.
    double real() {
        switch (m.below(7)) {
        case 0:
            return -0.0;
        case 1:
            return std::numeric_limits<double>::max();
        case 2:
            return std::numeric_limits<double>::denorm_min();
        case 3:
            // A whole number beyond the range of a 64-bit integer, so it has to be read as a
            // double even though it has no fraction.
            return 123456789012345678901.0;
        case 4:
            return 1e-300 * double(m.below(1000));
        case 5: {
            double d;
            // Reinterprets 64 random bits as a double, which reaches all magnitudes instead of
            // clustering in one range. The copy through memcpy avoids the undefined behaviour of a
            // pointer cast, and patterns that are NaN or infinite are replaced by 0.5.
            const uint64_t bits = m.next();
            std::memcpy(&d, &bits, sizeof d);
            return std::isfinite(d) ? d : 0.5;
        }
        default:
            return double(m.below(100000)) / 8.0;
        }
    }
    // Whole seconds unless `withMilliseconds`, which a save drops.
    QDateTime date() {
        // The first and last whole second a record date may hold. The first is negative, since
        // year 1 lies before 1970, and this is why the rounding below has to handle negative
        // values.
        static const qint64 first = utc(1, 1, 1).toMSecsSinceEpoch();
        static const qint64 last = utc(9999, 12, 31, 23, 59, 59).toMSecsSinceEpoch();
        qint64 ms;
        // Half of the draws land exactly on a limit, where range checks go wrong. The others are
        // spread over the range; the modulo never yields the last second itself, but case 1 does.
        switch (m.below(4)) {
        case 0:
            ms = first;
            break;
        case 1:
            ms = last;
            break;
        default:
            ms = first + qint64(m.next() % uint64_t(last - first));
            break;
        }
        // Rounds down to a whole second on both sides of 1970. In C++ the remainder takes the sign
        // of the dividend: for -1500 it is -500, made 500 by adding 1000, and the result is -2000.
        // Subtracting the plain remainder would give -1000, a later time.
        ms -= ms % 1000 < 0 ? ms % 1000 + 1000 : ms % 1000;
        if (withMilliseconds) ms += qint64(m.below(1000));
        // The last second plus 999 milliseconds is still in year 9999, so the cap keeps the date
        // within what the writer accepts.
        return QDateTime::fromMSecsSinceEpoch(std::min(ms, last + 999), Qt::UTC);
    }
    // Canonical records get good addresses only, because the writer leaves out a trailer address
    // the reader would refuse and the record would come back different. Other records get a bad
    // one about a third of the time.
    QString address() {
        static const char* const good[] = {"https://video.example/watch?v=Hx9_aQ2",
                                           "http://a.example:8080/p%20q",
                                           "https://img.example/p.jpg?x=1&y=%C3%A9"};
        static const char* const bad[] = {"https://video.example/watch?v=170 min", "relative/path", "",
                                          "https://a.example/%zz"};
        if (canonical || m.below(3)) return QString::fromLatin1(good[m.below(std::size(good))]);
        return QString::fromLatin1(bad[m.below(std::size(bad))]);
    }
    // Leaves the field unset about a third of the time. The callback runs only when a value is
    // wanted, so an unset field uses up a single draw.
    template <class T, class F> std::optional<T> maybe(F make) {
        if (m.below(3) == 0) return std::nullopt;
        return make();
    }
    QStringList texts() {
        QStringList out;
        for (int i = int(m.below(4)); i > 0; --i)
            out.append(text());
        return out;
    }
    // Equal texts collapse, so the set can be smaller than the list it came from.
    QSet<QString> textSet() {
        const QStringList list = texts();
        return QSet<QString>(list.begin(), list.end());
    }

    // The fields are drawn independently, so episodeEnd may lie before episode and the size may be
    // negative. The record form ties no field to another, and checkType expects such records to be
    // written and read as they are.
    MediaFileRef file() {
        MediaFileRef f;
        f.path = text();
        f.filename = text();
        f.sizeBytes = integer();
        f.season = maybe<qint64>([&] { return integer(); });
        f.episode = maybe<qint64>([&] { return integer(); });
        f.episodeEnd = maybe<qint64>([&] { return integer(); });
        f.plexRatingKey = maybe<QString>([&] { return text(); });
        f.serverPath = maybe<QString>([&] { return text(); });
        f.durationSeconds = maybe<double>([&] { return real(); });
        return f;
    }
    EpisodeInfo episode() {
        EpisodeInfo e;
        e.season = integer();
        e.number = integer();
        e.title = text();
        e.overview = text();
        e.thumbnail = maybe<QString>([&] { return text(); });
        e.airDate = maybe<QDateTime>([&] { return date(); });
        e.rating = maybe<double>([&] { return real(); });
        return e;
    }
    // The poster and trailerURL draw from address, while backdrop and logo take arbitrary text.
    // Canonical entries must come back equal, so the reader has to keep those two unchanged even
    // when they are no addresses.
    MediaEntry entry() {
        MediaEntry e;
        e.id = text();
        e.kind = m.below(2) ? MediaKind::Movie : MediaKind::Show;
        e.parsedTitle = text();
        e.parsedYear = maybe<qint64>([&] { return integer(); });
        e.plexLibrary = maybe<QString>([&] { return text(); });
        e.metaID = maybe<QString>([&] { return text(); });
        e.title = text();
        e.year = maybe<QString>([&] { return text(); });
        e.overview = text();
        e.genres = texts();
        e.rating = maybe<double>([&] { return real(); });
        e.voteCount = maybe<qint64>([&] { return integer(); });
        e.poster = maybe<QString>([&] { return address(); });
        e.backdrop = maybe<QString>([&] { return text(); });
        e.logo = maybe<QString>([&] { return text(); });
        e.cast = texts();
        e.runtime = maybe<QString>([&] { return text(); });
        e.trailerURL = maybe<QString>([&] { return address(); });
        for (int i = int(m.below(3)); i > 0; --i)
            e.episodes.append(episode());
        for (int i = int(m.below(3)); i > 0; --i)
            e.files.append(file());
        e.matchState = std::array{MatchState::Matched, MatchState::Manual, MatchState::Unmatched}[m.below(3)];
        e.addedAt = date();
        return e;
    }
    LibraryDocument document() {
        LibraryDocument d;
        for (int i = int(m.below(4)); i > 0; --i)
            d.entries.append(entry());
        d.lastScan = maybe<QDateTime>([&] { return date(); });
        d.scannedFolders = texts();
        d.skippedFiles = texts();
        return d;
    }
    // Elements in braces are evaluated from left to right, so the draws follow the order of the
    // fields.
    PlaybackMark mark() { return PlaybackMark{integer(), integer(), text(), date(), real(), real()}; }
    WatchState watch() {
        WatchState w;
        w.watchedEpisodes = textSet();
        w.watchedMovies = textSet();
        w.watchlist = textSet();
        // Inserting a key that is already there replaces its value, so the map can end up with
        // fewer entries than there were turns.
        for (int i = int(m.below(3)); i > 0; --i)
            w.lastOpened.insert(text(), date());
        for (int i = int(m.below(3)); i > 0; --i)
            w.resume.insert(text(), mark());
        return w;
    }
    TagStore tags() {
        TagStore t;
        for (int i = int(m.below(3)); i > 0; --i)
            t.tags.append(LibraryTag{text(), text()});
        for (int i = int(m.below(3)); i > 0; --i)
            t.assignments.insert(text(), textSet());
        t.pinned = texts();
        return t;
    }
    // All three fields can be unset at once, which gives an override written as an empty object.
    FileOverride fileOverride() {
        return FileOverride{maybe<QString>([&] { return text(); }), maybe<qint64>([&] { return integer(); }),
                            maybe<qint64>([&] { return integer(); })};
    }
    OverrideMap overrides() {
        OverrideMap out;
        for (int i = int(m.below(3)); i > 0; --i)
            out.insert(text(), fileOverride());
        return out;
    }
    AttachmentMap attachments() {
        AttachmentMap out;
        for (int i = int(m.below(3)); i > 0; --i)
            out.insert(text(), texts());
        return out;
    }
    ArtworkMap artwork() {
        ArtworkMap out;
        for (int i = int(m.below(3)); i > 0; --i)
            out.insert(text(), text());
        return out;
    }
    WishlistItem wish() {
        return WishlistItem{text(),
                            text(),
                            maybe<QString>([&] { return text(); }),
                            m.below(2) ? MediaKind::Movie : MediaKind::Show,
                            maybe<QString>([&] { return text(); }),
                            text(),
                            date(),
                            m.below(2) ? WishlistItem::Source::Vantile : WishlistItem::Source::Plex};
    }
    Wishlist wishlist() {
        Wishlist out;
        for (int i = int(m.below(3)); i > 0; --i)
            out.append(wish());
        return out;
    }

    // Values whose every field survives a save unchanged: whole-second dates, addresses the
    // reader takes.
    bool canonical = true;
    // checkType sets this and canonical before each record. In the ISO form it stays off for
    // canonical records, since the milliseconds dropped on saving would make them come back
    // unequal.
    bool withMilliseconds = false;
    fuzz::Mutator m;
};

// Together with the next constant this gives 300 generated and 300 times 20, or 6000, mutated
// inputs for one checkType call that runs to its end.
constexpr int kRecordsPerType = 300;
constexpr int kMutationsPerRecord = 20;

// decode -> encode -> decode gives the same value; false (with a message) when not.
template <class T> testing::AssertionResult readsBackTheSame(const QByteArray& bytes, DateForm form) {
    // Refused input counts as success, which suits mutations. For generated values that would hide
    // a failure, so checkType asserts their first read itself before calling this.
    const std::optional<T> first = decodeJson<T>(bytes, form);
    if (!first) return testing::AssertionSuccess(); // refused as a whole: nothing to keep
    // A value that was read but cannot be written is a failure, because a file that loads would
    // then be impossible to save.
    const std::optional<QByteArray> written = encodeJson(*first, form);
    if (!written)
        return testing::AssertionFailure() << "decoded but cannot be written: " << bytes.constData();
    const std::optional<T> second = decodeJson<T>(*written, form);
    if (!second)
        return testing::AssertionFailure() << "written as " << written->constData()
                                           << " which does not read; input: " << bytes.constData();
    // Compares the two decoded values, not the bytes. Unknown keys, spacing and key order may
    // change on the first write without breaking the property.
    if (!fuzz::same(*first, *second))
        return testing::AssertionFailure() << "reads back as another value: " << written->constData();
    return testing::AssertionSuccess();
}

// Generated values of one type: canonical ones come back equal; any value written reads back
// and is then stable; mutations of the written form either fail to read or keep the property.
template <class T, class Make> void checkType(Make make, DateForm form = DateForm::iso8601) {
    // The fixed seed makes a failing run repeatable. Adding the size of the type and the date form
    // gives differently sized types, and the two forms of one type, different streams.
    RecordGenerator g(0x7e57'0000 + uint64_t(sizeof(T)) + (form == DateForm::referenceSeconds ? 1 : 0));
    for (int i = 0; i < kRecordsPerType; ++i) {
        // The records go in turns of four in the ISO form: 0 and 2 are canonical, 1 may have
        // milliseconds, lone surrogates and bad addresses, and 3 the same with whole seconds.
        g.canonical = i % 2 == 0;
        // The seconds form keeps milliseconds; the ISO form drops them.
        g.withMilliseconds = form == DateForm::referenceSeconds || (!g.canonical && i % 4 == 1);
        const T value = make(g);
        const std::optional<QByteArray> bytes = encodeJson(value, form);
        // A failed ASSERT leaves only this call of checkType, so the remaining record types are
        // still tested.
        ASSERT_TRUE(bytes) << "a generated value that cannot be written";
        const std::optional<T> back = decodeJson<T>(*bytes, form);
        ASSERT_TRUE(back) << "written as " << bytes->constData() << " which does not read";
        // Other records may lose something on the first write, such as milliseconds or a bad
        // trailer address. They only have to read back and stay the same from then on, which the
        // next check covers.
        if (g.canonical) {
            EXPECT_TRUE(fuzz::same(*back, value)) << bytes->constData();
        }
        EXPECT_TRUE(readsBackTheSame<T>(*bytes, form));
        // Each mutation starts from the written bytes, not from the previous mutation, so damage
        // does not pile up until nothing can be read any more.
        for (int k = 0; k < kMutationsPerRecord; ++k)
            EXPECT_TRUE(readsBackTheSame<T>(g.m.mutate(*bytes, {*bytes}), form));
    }
}

} // namespace

// Nested types such as EpisodeInfo and PlaybackMark are also checked on their own, where a
// mutation is more likely to hit their fields than inside a large document. The list of wishes
// runs in reference seconds and the single wish in ISO form, so both date forms are covered for
// that record.
TEST(RoundTrip, EveryRecordTypeOverGeneratedAndMutatedInput) {
    checkType<LibraryDocument>([](RecordGenerator& g) { return g.document(); });
    checkType<MediaEntry>([](RecordGenerator& g) { return g.entry(); });
    checkType<EpisodeInfo>([](RecordGenerator& g) { return g.episode(); });
    checkType<MediaFileRef>([](RecordGenerator& g) { return g.file(); });
    checkType<FileOverride>([](RecordGenerator& g) { return g.fileOverride(); });
    checkType<OverrideMap>([](RecordGenerator& g) { return g.overrides(); });
    checkType<AttachmentMap>([](RecordGenerator& g) { return g.attachments(); });
    checkType<ArtworkMap>([](RecordGenerator& g) { return g.artwork(); });
    checkType<WatchState>([](RecordGenerator& g) { return g.watch(); });
    checkType<PlaybackMark>([](RecordGenerator& g) { return g.mark(); });
    checkType<TagStore>([](RecordGenerator& g) { return g.tags(); });
    checkType<LibraryTag>([](RecordGenerator& g) { return LibraryTag{g.text(), g.text()}; });
    checkType<WishlistItem>([](RecordGenerator& g) { return g.wish(); });
    checkType<Wishlist>([](RecordGenerator& g) { return g.wishlist(); }, DateForm::referenceSeconds);
}

// Dates whose year leaves 0001-9999 once the offset is applied would be written as text that
// no longer reads.
TEST(RoundTrip, DatesStayWithinTheYearsTheFormWrites) {
    auto lastScan = [](const char* date) {
        return QByteArray(R"({"entries":[],"lastScan":")") + date +
               R"(","scannedFolders":[],"skippedFiles":[]})";
    };
    // The limit applies to the UTC time, not to the year in the text. 9999-12-31T23:59:59-23:59 is
    // in year 10000 once the offset is added and is refused, while 0000-12-31T23:00:00-01:00 is
    // exactly the start of year 1 and is accepted.
    const struct {
        const char* text;
        std::optional<QDateTime> reads;
    } cases[] = {
        {"9999-12-31T23:59:59-23:59", std::nullopt},
        {"0000-01-01T00:00:00+23:59", std::nullopt},
        {"0001-01-01T00:00:00+00:01", std::nullopt},
        {"9999-12-31T23:59:59Z", utc(9999, 12, 31, 23, 59, 59)},
        {"9999-12-31T23:59:59+23:59", utc(9999, 12, 31, 0, 0, 59)},
        {"0001-01-01T00:00:00Z", utc(1, 1, 1)},
        {"0000-12-31T23:00:00-01:00", utc(1, 1, 1)},
    };
    for (const auto& c : cases) {
        const auto doc = decodeJson<LibraryDocument>(lastScan(c.text));
        ASSERT_EQ(doc.has_value(), c.reads.has_value()) << c.text;
        // A refused date has nothing further to compare; the assertion before it has already
        // confirmed that refusal was expected.
        if (!doc) continue;
        EXPECT_EQ(doc->lastScan, c.reads) << c.text;
        EXPECT_TRUE(readsBackTheSame<LibraryDocument>(lastScan(c.text), DateForm::iso8601)) << c.text;
    }

    // The writer refuses what the reader would refuse, in both date forms.
    for (const QDateTime& outside :
         {utc(1, 1, 1).addMSecs(-1), utc(9999, 12, 31, 23, 59, 59).addMSecs(1000)}) {
        // The two dates are the nearest ones outside: one millisecond before year 1, and the first
        // instant of year 10000. Although lastScan is optional, a date out of range makes the
        // encode fail instead of leaving the key out.
        LibraryDocument doc;
        doc.lastScan = outside;
        EXPECT_FALSE(encodeJson(doc)) << outside.toString(Qt::ISODateWithMs).toStdString();
        WishlistItem wish{
            QStringLiteral("w"),       QStringLiteral("Night Ferry"), {}, MediaKind::Show, {}, {}, outside,
            WishlistItem::Source::Plex};
        EXPECT_FALSE(encodeJson(Wishlist{wish}, DateForm::referenceSeconds));
        // The conversion to seconds still yields a number for such a date. The range check shows
        // on the way back, as an invalid QDateTime that the caller must test for.
        EXPECT_FALSE(fromReferenceSeconds(referenceSeconds(outside)).isValid());
    }
    EXPECT_TRUE(fromReferenceSeconds(referenceSeconds(utc(9999, 12, 31, 23, 59, 59))).isValid());

    // Seconds since 1970, as the Plex replies give them.
    EXPECT_EQ(recordDateFromUnixSeconds(253402300799), utc(9999, 12, 31, 23, 59, 59));
    // One second past the last representable one gives an empty optional, not a date clamped to
    // the limit. The same holds below for one second before year 1.
    EXPECT_EQ(recordDateFromUnixSeconds(253402300800), std::nullopt);
    EXPECT_EQ(recordDateFromUnixSeconds(-62135596800), utc(1, 1, 1));
    EXPECT_EQ(recordDateFromUnixSeconds(-62135596801), std::nullopt);
    // Whole seconds only, so a record stamped with the current time equals itself after a save in
    // the ISO form.
    EXPECT_EQ(currentRecordDate().time().msec(), 0);
}

// A trailer address the reader would refuse is left out, so the file stays readable.
TEST(RoundTrip, AnAddressTheReaderRefusesIsNotWritten) {
    MediaEntry e;
    e.id = QStringLiteral("movie:copper sky:2011");
    e.parsedTitle = QStringLiteral("Copper Sky");
    e.addedAt = utc(2024, 1, 1);
    // A bad trailer address costs only that field, whereas a non-finite number or a date out of
    // range makes the whole encode fail. The rows fail for different reasons, among them a space,
    // a missing scheme and an escape that is not hexadecimal.
    for (const char* bad :
         {"https://video.example/watch?v=170 min", "", "watch?v=1", "https://a.example/%zz"}) {
        e.trailerURL = QString::fromLatin1(bad);
        const std::optional<QByteArray> bytes = encodeJson(e);
        ASSERT_TRUE(bytes) << bad;
        // The key has to be missing altogether; writing the refused text would make the reader
        // reject the whole entry.
        EXPECT_FALSE(bytes->contains("trailerURL")) << bad;
        const auto back = decodeJson<MediaEntry>(*bytes);
        ASSERT_TRUE(back) << bad;
        EXPECT_EQ(back->trailerURL, std::nullopt);
    }
    e.trailerURL = QStringLiteral("https://video.example/watch?v=Hx9_aQ2");
    // If the encode failed, value_or would pass empty bytes, the decode would give nothing and the
    // comparison would fail without an empty optional being dereferenced.
    EXPECT_EQ(decodeJson<MediaEntry>(encodeJson(e).value_or(QByteArray())), e);
}
