// The lists and the status summary read library.json straight into what they print; here that
// lean read is held against the whole records decoded from the same file: the same output for
// every listing command, and the same files refused.

#include "TestSupport.h"
#include "cli/LibraryFiles.h"
#include "cli/Listing.h"
#include "cli/Lookup.h"
#include "cli/Summaries.h"

#include "models/Json.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

// A fixed clock handed to every command through the context, so that output depending on the time
// cannot differ between the two reads or from one day to the next.
const QDateTime kNow = QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);

// What a printer wrote to standard output, through a scratch file.
QByteArray printed(bool json, bool color, const std::function<void(CliContext&)>& print) {
    // The file has no name to clean up: it is deleted when closed.
    std::FILE* file = std::tmpfile();
    if (!file) return "no scratch file";
    {
        // Writes go straight to the descriptor under `file`. The block ends the lives of `out` and
        // `cx` before the file is read back.
        Output out(fileno(file));
        CliContext cx{Styles{color}, json, out, kNow};
        try {
            // A command may end early by throwing `CliExit`. Its code is added to the text, so
            // both reads must also agree on the exit code, and the exception does not skip the
            // fclose() below.
            print(cx);
        } catch (const CliExit& exit) {
            out.print(QStringLiteral("exit %1").arg(exit.code));
        }
    }
    QByteArray bytes;
    // The stream shares its position with the descriptor just written to, which stands at the end.
    // Without going back, the first fread() would find nothing.
    std::rewind(file);
    char chunk[4096];
    // Appends by length, so the bytes are kept whatever they are; a count of 0 ends the loop.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.append(chunk, qsizetype(n));
    std::fclose(file);
    return bytes;
}

// Copies the matching titles in their existing order, for "movies" and "shows".
QList<TitleSummary> ofKind(const QList<TitleSummary>& titles, MediaKind kind) {
    QList<TitleSummary> out;
    for (const TitleSummary& t : titles)
        if (t.kind == kind) out.append(t);
    return out;
}

using Command = std::function<void(const LibrarySummary&, CliContext&)>;

// The lambda keeps only the pointer, so `query` must outlive it; the callers pass string literals.
// The text is decoded as UTF-8 because some queries hold accented letters.
Command search(const char* query) {
    return [query](const LibrarySummary& l, CliContext& cx) {
        list(find(QString::fromUtf8(query), l.entries), cx);
    };
}

// Every command takes a `LibrarySummary`, whichever read it came from, so the same printing code
// runs on both sides and a difference can only come from the reading. expectSameOutput() picks
// "ls" and "status" out by these names.
const struct {
    const char* name;
    Command run;
} kCommands[] = {
    {"ls", [](const LibrarySummary& l, CliContext& cx) { list(l.entries, cx); }},
    {"movies",
     [](const LibrarySummary& l, CliContext& cx) { list(ofKind(l.entries, MediaKind::Movie), cx); }},
    {"shows", [](const LibrarySummary& l, CliContext& cx) { list(ofKind(l.entries, MediaKind::Show), cx); }},
    {"continue",
     [](const LibrarySummary& l, CliContext& cx) {
         // The watch state comes from disk, not from the bytes under test, so it is the same for
         // both sides. SetUp() puts the file there.
         list(inProgressByActivity(l.entries, LibraryFiles::watchState(), cx.now), cx);
     }},
    {"status", [](const LibrarySummary& l, CliContext& cx) { printStatus(l, cx); }},
    {"search by an escaped title", search("caf\u00e9 \"noir\"")},
    {"search by a parsed title", search("ZOE\u0308")},
    {"search by words", search("tiefe H\u00f6")},
    {"search by an escaped key", search("escaped key")},
    {"search for nothing", search("zebra")},
    {"search for everything", search(" ")},
};

// Holds the awkward fixture and the comparison that the library tests share. GoogleTest builds a
// new object for each test, so no test sees another's files.
class Summaries : public testing::Test {
protected:
    // Only watch.json is written to the data home. The library stays in memory, since both readers
    // take bytes and the tests vary them. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(home.dataHome() + QStringLiteral("/VantilePlex")));
        ASSERT_TRUE(writeFile(home.dataHome() + QStringLiteral("/VantilePlex/watch.json"),
                              readFile(QStringLiteral(VANTILE_FIXTURES "/cli/awkward/watch.json"))));
        library = readFile(QStringLiteral(VANTILE_FIXTURES "/cli/awkward/library.json"));
        // An empty library could be refused by both readers, and the comparison would then pass
        // without having compared any output.
        ASSERT_FALSE(library.isEmpty());
    }

    // Every command's output (or only that of "ls" and "status") from both reads of `bytes`,
    // side by side; nothing when the file does not decode either way.
    void expectSameOutput(const QByteArray& bytes, const char* what, bool allCommands = true) {
        // The two paths under test: `whole` decodes complete records, which are reduced to a
        // summary below, while `lean` builds the summary directly.
        const std::optional<LibraryDocument> whole = decodeJson<LibraryDocument>(bytes);
        const std::optional<LibrarySummary> lean = readLibrarySummary(bytes);
        // Stops here on a disagreement. After the next line both are known to hold a value, so
        // both can be dereferenced.
        ASSERT_EQ(lean.has_value(), whole.has_value()) << what;
        if (!whole) return;
        const LibrarySummary fromRecords = LibrarySummary::of(*whole);
        for (const auto& command : kCommands) {
            // Printing costs most of the time when thousands of files are tried. All 11 commands
            // in 4 styles for 2 reads make 88 outputs for a file; these two alone make 16.
            if (!allCommands && qstrcmp(command.name, "ls") != 0 && qstrcmp(command.name, "status") != 0)
                continue;
            for (const bool json : {false, true}) {
                for (const bool color : {false, true}) {
                    auto run = [&](const LibrarySummary& l) {
                        return printed(json, color, [&](CliContext& cx) { command.run(l, cx); });
                    };
                    EXPECT_EQ(run(*lean).toStdString(), run(fromRecords).toStdString())
                        << what << ": " << command.name << (json ? " --json" : "")
                        << (color ? " in colour" : "");
                }
            }
        }
    }

    ScopedXdgHome home;
    QByteArray library;
};

TEST_F(Summaries, PrintWhatTheWholeRecordsPrint) {
    // Passes as well if both readers refuse the fixture, so the checks below make sure that it was
    // read.
    expectSameOutput(library, "the fixture");

    // The fixture holds what it should: every title and the awkward ones in particular.
    const std::optional<LibrarySummary> lean = readLibrarySummary(library);
    ASSERT_TRUE(lean);
    const QByteArray ls = printed(false, false, [&](CliContext& cx) { list(lean->entries, cx); });
    // The count guards against a title lost by both reads alike, which the comparison cannot
    // notice.
    EXPECT_TRUE(ls.endsWith("\n10 titles\n")) << ls.constData();
    for (const char* text : {"Caf\u00e9 \"Noir\" \\ Back\tslash", "Zoe\u0308 und die Bra\u0308ute",
                             "Second Name", "Escaped Key", "H\u00f6he & Tiefe", "Empty Show"})
        EXPECT_TRUE(ls.contains(text)) << text;
}

// A copy of `value` for each member or element: left out, or its value replaced by the marker
// (and so by each raw replacement), or varied further inside.
void variations(const QJsonValue& value, const std::function<void(const QJsonValue&, bool marked)>& out) {
    // A string value, so it is serialised with its quotes, and the callers replace quotes and all.
    // That lets them put in text no `QJsonValue` can hold, such as 1e400 or a string with a bad
    // escape.
    static const QJsonValue marker(QStringLiteral("@@replaced@@"));
    // Each result differs from the input in one place. {"a":[1]} gives four: {}, {"a":marker},
    // {"a":[]} and {"a":[marker]}. Plain values and empty containers give none of their own.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (const QString& key : object.keys()) {
            QJsonObject without = object;
            without.remove(key);
            out(without, false);
            QJsonObject marked = object;
            marked[key] = marker;
            out(marked, true);
            // Puts each changed child back into an otherwise intact copy of its parent. Through
            // the levels of recursion, the outermost caller thus receives whole documents, with
            // `marked` passed up unchanged.
            variations(object[key], [&](const QJsonValue& inner, bool m) {
                QJsonObject copy = object;
                copy[key] = inner;
                out(copy, m);
            });
        }
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            QJsonArray without = array;
            without.removeAt(i);
            out(without, false);
            QJsonArray marked = array;
            marked[i] = marker;
            out(marked, true);
            variations(array[i], [&](const QJsonValue& inner, bool m) {
                QJsonArray copy = array;
                copy[i] = inner;
                out(copy, m);
            });
        }
    }
}

// Each key left out, and each value replaced by values of every type, by numbers and texts the
// readers take or refuse: the lean read refuses exactly the files the whole decode refuses, and
// prints the same from the others.
TEST_F(Summaries, RefuseWhatTheWholeRecordsRefuse) {
    // Raw JSON, pasted in unquoted. The edge cases include a whole number written as 2.0, a number
    // beyond the range of a double, one just beyond signed 64 bits, an unpaired surrogate, and an
    // escape JSON does not have.
    const char* const replacements[] = {"null",
                                        "0",
                                        "-7",
                                        "2.0",
                                        "1.5",
                                        "1e400",
                                        "9223372036854775808",
                                        "true",
                                        "\"\"",
                                        "\"text\"",
                                        "\"2024-01-01T00:00:00Z\"",
                                        "\"2024-01-01T00:00:00.5Z\"",
                                        "\"show\"",
                                        "\"manual\"",
                                        "\"https://x.example/a\"",
                                        "\"not a url\"",
                                        "\"bad \\q escape\"",
                                        "\"lone \\ud800\"",
                                        "\"quote \\\" inside\"",
                                        "[]",
                                        "[\"x\"]",
                                        "[1]",
                                        "{}",
                                        "[{\"season\":1,\"number\":1,\"title\":\"\",\"overview\":\"\"}]",
                                        "[{\"path\":\"/p\",\"filename\":\"p\",\"sizeBytes\":5}]"};
    const QJsonDocument base = QJsonDocument::fromJson(library);
    ASSERT_TRUE(base.isObject());
    int files = 0, refused = 0;
    variations(base.object(), [&](const QJsonValue& variant, bool marked) {
        // Going through `QJsonDocument` normalises spacing and escapes, so the fixture's own
        // spelling is compared only in the test above.
        const QByteArray text = QJsonDocument(variant.toObject()).toJson(QJsonDocument::Compact);
        auto check = [&](const QByteArray& bytes) {
            ++files;
            // Decoded once more just for the count; the comparison itself is in
            // expectSameOutput(), with the file's text as its label.
            if (!decodeJson<LibraryDocument>(bytes)) ++refused;
            expectSameOutput(bytes, bytes.constData(), false);
        };
        // A variant with a member left out holds no marker and is tried once. A marked one becomes
        // 25 files, one for each replacement, each made from a fresh copy because replace()
        // changes the array in place.
        if (!marked) return check(text);
        for (const char* raw : replacements)
            check(QByteArray(text).replace("\"@@replaced@@\"", raw));
    });
    // Both kinds of file were tried in numbers.
    EXPECT_GT(refused, 100);
    // Without these two counts the test would also pass if the variations ran dry, or if nearly
    // all of them fell on the same side.
    EXPECT_GT(files - refused, 100);
}

// The watch file as the tool reads it: what it keeps is what the whole decode gives, and the
// files it refuses are the ones the whole decode refuses, the parts it drops included.
TEST_F(Summaries, ReadTheWatchFileAsTheWholeDecodeDoes) {
    // Chosen for the shapes of this file: lists of keys, and objects from keys to dates. The last
    // one has an escaped key, which reads as "ab", with a number where a date could stand.
    const char* const replacements[] = {"null",
                                        "0",
                                        "2.0",
                                        "1.5",
                                        "true",
                                        "\"\"",
                                        "\"show:x|1|1\"",
                                        "\"2024-01-01T00:00:00Z\"",
                                        "\"2024-01-01T00:00:00.5Z\"",
                                        "\"bad \\q escape\"",
                                        "[]",
                                        "[\"x\"]",
                                        "[1]",
                                        "{}",
                                        "{\"a\":\"2024-01-01T00:00:00Z\"}",
                                        "{\"a\\u0062\":1}"};
    const QByteArray watch = readFile(QStringLiteral(VANTILE_FIXTURES "/cli/awkward/watch.json"));
    // Compares the three members the lean read keeps. The other parts matter only through the
    // first check, where a fault in them must make both reads refuse.
    auto expectSame = [](const QByteArray& bytes) {
        const std::optional<WatchState> whole = decodeJson<WatchState>(bytes);
        const std::optional<WatchState> lean = readWatchFacts(bytes);
        ASSERT_EQ(lean.has_value(), whole.has_value()) << bytes.constData();
        if (!whole) return;
        EXPECT_EQ(lean->watchedEpisodes, whole->watchedEpisodes) << bytes.constData();
        EXPECT_EQ(lean->watchedMovies, whole->watchedMovies) << bytes.constData();
        EXPECT_EQ(lean->resume, whole->resume) << bytes.constData();
    };
    expectSame(watch);
    // expectSame() is also content when both reads refuse, so this shows that the fixture is
    // accepted before the next line dereferences the result.
    ASSERT_TRUE(readWatchFacts(watch));
    EXPECT_EQ(readWatchFacts(watch)->resume.size(), 4);

    const QJsonDocument base = QJsonDocument::fromJson(watch);
    ASSERT_TRUE(base.isObject());
    variations(base.object(), [&](const QJsonValue& variant, bool marked) {
        const QByteArray text = QJsonDocument(variant.toObject()).toJson(QJsonDocument::Compact);
        // As for the library: one file for an omission, 16 for a marked value.
        if (!marked) return expectSame(text);
        for (const char* raw : replacements)
            expectSame(QByteArray(text).replace("\"@@replaced@@\"", raw));
    });
}

} // namespace
