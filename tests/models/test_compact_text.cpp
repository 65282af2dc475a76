// The records keep the text of episodes and files as UTF-8: it reads back as the QString it was
// made from, and the library file it is decoded from is written out again byte for byte.

#include "models/Json.h"
#include "models/Library.h"
#include "models/Utf8Text.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct TextCase {
    const char* name;
    QString in;
    QString out; // as it reads back
};

TEST(Utf8Text, ReadsBackAsTheTextItWasMadeFrom) {
    const TextCase cases[] = {
        {"empty", QString(), QString()},
        {"ascii", QStringLiteral("Harbour Lights"), QStringLiteral("Harbour Lights")},
        {"two-byte", QStringLiteral("Amélie"), QStringLiteral("Amélie")},
        {"three-byte", QStringLiteral("a — b"), QStringLiteral("a — b")},
        {"surrogate pair", QString::fromUtf16(u"\U0001F3AC film"), QString::fromUtf16(u"\U0001F3AC film")},
        {"controls", QStringLiteral("\n\t\u0001\u007f"), QStringLiteral("\n\t\u0001\u007f")},
        {"lone high surrogate", QString(QChar(0xD800)) + QLatin1Char('x'), QStringLiteral("\uFFFDx")},
        {"lone low surrogate", QLatin1Char('x') + QString(QChar(0xDC00)), QStringLiteral("x\uFFFD")},
        {"high surrogate at the end", QStringLiteral("ab") + QChar(0xDBFF), QStringLiteral("ab\uFFFD")},
        {"reversed pair", QString(QChar(0xDC00)) + QChar(0xD800), QStringLiteral("\uFFFD\uFFFD")},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Utf8Text t(c.in);
        EXPECT_EQ(t.toString(), c.out);
        EXPECT_EQ(QString(t), c.out);
        EXPECT_TRUE(t == c.out);
        EXPECT_EQ(t.isEmpty(), c.out.isEmpty());
        const QByteArray utf8 = c.out.toUtf8();
        EXPECT_EQ(t.utf8(), std::string_view(utf8.constData(), size_t(utf8.size())));
        EXPECT_EQ(Utf8Text::fromUtf8(t.utf8()), t);
    }
}

TEST(Utf8Text, BytesThatAreNotUtf8ReadAsQStringReadsThem) {
    for (const char* bytes : {"\xff", "a\xc3", "\xed\xa0\x80", "\xc0\xaf", "\xf4\x90\x80\x80"}) {
        SCOPED_TRACE(bytes);
        const Utf8Text t = Utf8Text::fromUtf8(bytes);
        EXPECT_EQ(t.toString(), QString::fromUtf8(bytes));
        EXPECT_EQ(t.utf8(), std::string_view(QString::fromUtf8(bytes).toUtf8().constData()));
    }
}

TEST(Utf8Text, ComparesByContent) {
    const Utf8Text a(QStringLiteral("Séance"));
    EXPECT_TRUE(a == Utf8Text(QStringLiteral("Séance")));
    EXPECT_FALSE(a == Utf8Text(QStringLiteral("Seance")));
    EXPECT_TRUE(a == QStringLiteral("Séance"));
    EXPECT_FALSE(a == QStringLiteral("Séances"));
    EXPECT_TRUE(Utf8Text(QStringLiteral("abc")) == QLatin1String("abc"));
    EXPECT_TRUE(Utf8Text() == QString());
    EXPECT_TRUE(Utf8Text() == QStringLiteral(""));
    EXPECT_EQ(qHash(a), qHash(Utf8Text(QStringLiteral("Séance"))));
}

// A suffix shares its text's block and outlives the text it was cut from; one that starts past
// what the shared form can point to holds its own copy.
TEST(Utf8Text, ASuffixKeepsItsTextWhenTheWholeIsGone) {
    const QString longDir = QString(70000, QLatin1Char('d'));
    struct Case {
        const char* name;
        QString whole;
        qsizetype from;
        QString suffix;
    };
    const Case cases[] = {
        {"file name", QStringLiteral("/media/tv/pÉ 1.mkv"), 10, QStringLiteral("pÉ 1.mkv")},
        {"from the start", QStringLiteral("abc"), 0, QStringLiteral("abc")},
        {"past the end", QStringLiteral("abc"), 3, QString()},
        {"far into a long path", longDir + QStringLiteral("/name.mkv"), 70001, QStringLiteral("name.mkv")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto whole = std::make_unique<Utf8Text>(c.whole);
        Utf8Text suffix = whole->suffix(c.from);
        const Utf8Text suffixOfSuffix = suffix.suffix(1);
        whole.reset();
        EXPECT_EQ(suffix.toString(), c.suffix);
        EXPECT_EQ(suffixOfSuffix.toString(), c.suffix.mid(1));
        const Utf8Text copy = suffix;
        suffix = Utf8Text();
        EXPECT_EQ(copy.toString(), c.suffix);
        EXPECT_TRUE(copy == Utf8Text(c.suffix));
    }
}

// The writer copies runs of plain text in blocks: a character that needs an escape or is not
// ASCII comes out right at every place of a run, from UTF-16 and from UTF-8 alike.
TEST(WrittenText, EveryCharacterAtEveryPlaceOfARun) {
    struct Special {
        QString text;
        const char* json;
    };
    const Special specials[] = {
        {QStringLiteral("\""), "\\\""},
        {QStringLiteral("\\"), "\\\\"},
        {QStringLiteral("\n"), "\\n"},
        {QStringLiteral("\u0001"), "\\u0001"},
        {QStringLiteral("\u001f"), "\\u001f"},
        {QStringLiteral(" "), " "},
        {QStringLiteral("\u007f"), "\x7f"},
        {QStringLiteral("é"), "é"},
        {QString::fromUtf16(u"\U0001F3AC"), "🎬"},
    };
    for (const Special& special : specials) {
        for (int at = 0; at <= 17; ++at) {
            SCOPED_TRACE(std::string(special.json) + " at " + std::to_string(at));
            const QString run = QStringLiteral("abcdefghijklmnopq");
            const QString text = run.left(at) + special.text + run.mid(at);
            const std::string expected =
                '"' + run.left(at).toStdString() + special.json + run.mid(at).toStdString() + '"';
            JsonWriter fromUtf16;
            fromUtf16.value(text);
            EXPECT_EQ(fromUtf16.take().toStdString(), expected);
            JsonWriter fromUtf8;
            fromUtf8.value(Utf8Text(text));
            EXPECT_EQ(fromUtf8.take().toStdString(), expected);
        }
    }
}

// Text, so that a failure shows where the bytes part.
std::string encoded(const QByteArray& bytes) {
    const auto doc = decodeJson<LibraryDocument>(bytes);
    if (!doc) return "(does not decode)";
    return encodeJson(*doc).value_or("(does not encode)").toStdString();
}

// One show in the form the writer writes: text with escapes, controls, non-ASCII and astral
// characters; empty optional text beside missing optional text; file names that are the end of
// their path, that are not, that are the whole path and that are empty.
const char* const kShow =
    R"({"entries":[{"id":"show:café","kind":"show","parsedTitle":"Café \"Noir\"","title":"Café \"Noir\"",)"
    R"("overview":"","genres":["Drama","Ciné"],"rating":8.25,"cast":["Zoë","🎬"],"episodes":[)"
    R"({"season":1,"number":1,"title":"Pilot — 🎬","overview":"a\"b\\c\n\t\r\b\f\u0001\u001f","thumbnail":"",)"
    R"("airDate":"2020-02-29T10:00:00Z","rating":7.9},)"
    R"({"season":1,"number":2,"title":"","overview":"Zweite Folge: Straße","thumbnail":"https://img.example/é.jpg"},)"
    R"({"season":0,"number":-3,"title":")"
    "\x7f\u2028"
    R"(","overview":"✓"}],"files":[)"
    R"({"path":"/media/tv/Café/S01E01 🎬.mkv","filename":"S01E01 🎬.mkv","sizeBytes":9007199254740993,)"
    R"("season":1,"episode":1,"episodeEnd":2,"durationSeconds":2580.5},)"
    R"({"path":"/media/tv/Café/S01E02.mkv","filename":"other name.mkv","sizeBytes":0,"season":1,"episode":2},)"
    R"({"path":"whole.mkv","filename":"whole.mkv","sizeBytes":1},)"
    R"({"path":"https://plex.example:32400/library/parts/7/file.mkv","filename":"","sizeBytes":-1,)"
    R"("plexRatingKey":"","serverPath":"/srv/Straße/ep.mkv"}],"matchState":"manual","addedAt":"2024-01-01T09:00:00Z"}],)"
    R"("lastScan":"2024-02-01T00:00:00Z","scannedFolders":["/media/tv","/média"],"skippedFiles":["a\\b"]})";

TEST(CompactLibraryFile, IsWrittenOutByteForByte) {
    const QByteArray bytes(kShow);
    EXPECT_EQ(encoded(bytes), kShow);
    // And again from the decoded form of what was written.
    EXPECT_EQ(encoded(QByteArray::fromStdString(encoded(bytes))), kShow);
}

// Text written another way reads as the same text and comes out in the writer's form.
TEST(CompactLibraryFile, OtherSpellingsComeOutInTheWritersForm) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {"escaped two-byte character", R"("title":"Pilot — 🎬")", R"("title":"Pilot \u2014 \ud83c\udfac")"},
        {"escaped solidus", R"("path":"/media/tv/Café/S01E02.mkv")",
         R"("path":"\/media\/tv\/Caf\u00e9\/S01E02.mkv")"},
        {"escaped file name", R"("filename":"S01E01 🎬.mkv")", R"("filename":"S01E01 \uD83C\uDFAC.mkv")"},
        {"spaces between tokens", R"("season":1,"episode":1,"episodeEnd":2)",
         R"("season" : 1 , "episode":1,"episodeEnd" :2)"},
    };
    const QByteArray canonical(kShow);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray other = canonical;
        ASSERT_TRUE(other.contains(c.from));
        other.replace(c.from, c.to);
        EXPECT_EQ(encoded(other), kShow);
    }
    // A null optional field reads as a missing one.
    QByteArray withNull = canonical;
    withNull.replace(R"("sizeBytes":1})", R"("sizeBytes":1,"plexRatingKey":null,"serverPath":null})");
    EXPECT_EQ(encoded(withNull), kShow);
}

TEST(CompactLibraryFile, FieldsReadAsTheirText) {
    const auto doc = decodeJson<LibraryDocument>(QByteArray(kShow));
    ASSERT_TRUE(doc);
    const MediaEntry& show = doc->entries.first();
    ASSERT_EQ(show.episodes.size(), 3);
    EXPECT_EQ(QString(show.episodes[0].title), QString::fromUtf16(u"Pilot \u2014 \U0001F3AC"));
    EXPECT_EQ(QString(show.episodes[0].overview), QStringLiteral("a\"b\\c\n\t\r\b\f\u0001\u001f"));
    ASSERT_TRUE(show.episodes[0].thumbnail);
    EXPECT_TRUE(show.episodes[0].thumbnail->isEmpty());
    EXPECT_FALSE(show.episodes[2].thumbnail);
    ASSERT_EQ(show.files.size(), 4);
    EXPECT_EQ(show.files[0].filename.toString(), QString::fromUtf16(u"S01E01 \U0001F3AC.mkv"));
    EXPECT_EQ(show.files[1].filename.toString(), QStringLiteral("other name.mkv"));
    EXPECT_EQ(show.files[2].filename.toString(), QStringLiteral("whole.mkv"));
    EXPECT_TRUE(show.files[3].filename.isEmpty());
    EXPECT_TRUE(isServerFile(show.files[3]));
    EXPECT_FALSE(isServerFile(show.files[0]));
    ASSERT_TRUE(show.files[3].plexRatingKey);
    EXPECT_TRUE(show.files[3].plexRatingKey->isEmpty());
    EXPECT_EQ(show.files[3].serverPath->toString(), QStringLiteral("/srv/Straße/ep.mkv"));

    // Copies and edits of a decoded record leave the document as it was.
    MediaFileRef copy = show.files[0];
    copy.filename = QStringLiteral("renamed.mkv");
    EXPECT_EQ(show.files[0].filename.toString(), QString::fromUtf16(u"S01E01 \U0001F3AC.mkv"));
    EXPECT_EQ(copy.path, show.files[0].path);
}

} // namespace
