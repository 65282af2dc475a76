/*
 * Reads a video's path and decides whether it is an episode or a movie by trying rules from the
 * most explicit to the loosest; the first that succeeds decides. parsePath splits the path into a
 * bare name and the folder names below the root, then tries an episode marker, a bare number under
 * a season folder, a specials folder, a bracket-tagged number and finally a movie title with an
 * optional year. clean() makes the display titles, and several rules also call it to ask whether
 * title text is left before a number. The regular expressions and the noise-word set are built on
 * first use and then shared as constants.
 */
#include "library/FilenameParser.h"

#include "models/IcuRegex.h"
#include "models/TextRules.h"

#include <QDir>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

// A pattern with a cheap test that gives the earliest position where a match could start, or -1
// when none can. The tests reason about ASCII text only; text with any other character goes to
// the regular expression from its start.
struct Pattern {
    IcuRegex re;
    // May point earlier than the real match but must not point later, because the search starts
    // there and would miss it. -1 skips the regular expression altogether.
    qsizetype (*earliest)(QStringView);

    qsizetype from(const QString& text) const {
        // A non-ASCII character could take part in a match that the tests don't look for:
        // bareAfterDash accepts an en dash, while its test looks for "-" alone.
        for (QChar c : text)
            if (c.unicode() >= 0x80) return 0;
        return earliest(text);
    }
    bool contains(const QString& text) const {
        const qsizetype f = from(text);
        return f >= 0 && re.contains(text, f);
    }
    std::optional<IcuRegex::Match> firstMatch(const QString& text) const {
        const qsizetype f = from(text);
        return f >= 0 ? re.firstMatch(text, f) : std::nullopt;
    }
    QList<IcuRegex::Match> matches(const QString& text) const {
        const qsizetype f = from(text);
        return f >= 0 ? re.matches(text, f) : QList<IcuRegex::Match>();
    }
    QString replaceAll(const QString& text, const QString& with) const {
        const qsizetype f = from(text);
        return f >= 0 ? re.replaceAll(text, with, f) : text;
    }
};

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool isAsciiSpace(QChar c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}
bool inSet(QChar c, QStringView chars) {
    for (QChar x : chars)
        if (x == c) return true;
    return false;
}
bool hasDigit(QStringView t) {
    return std::any_of(t.begin(), t.end(), isAsciiDigit);
}
// Whether a test holds: anywhere (0) or nowhere (-1).
qsizetype when(bool possible) {
    // Position 0 suits patterns anchored with "^" and those whose match can begin before the
    // tested character: trailingHyphen starts at the blanks ahead of the "-", so the hyphen's own
    // position would be too late.
    return possible ? 0 : -1;
}
qsizetype firstOf(QStringView t, QStringView chars) {
    for (qsizetype i = 0; i < t.size(); ++i)
        if (inSet(t[i], chars)) return i;
    return -1;
}
// ASCII case-insensitive search for a lower-case ASCII word.
qsizetype findWord(QStringView t, const char* w) {
    const qsizetype n = qsizetype(std::strlen(w));
    for (qsizetype i = 0; i + n <= t.size(); ++i) {
        qsizetype k = 0;
        // Setting bit 0x20 turns A to Z into a to z. The word must hold letters only: with a digit
        // in it, the control character 0x11 would pass for "1".
        while (k < n && (t[i + k].unicode() | 0x20) == char16_t(w[k]))
            ++k;
        if (k == n) return i;
    }
    return -1;
}
qsizetype findPair(QStringView t, char16_t a, char16_t b) {
    for (qsizetype i = 0; i + 1 < t.size(); ++i)
        if (t[i] == a && t[i + 1] == b) return i;
    return -1;
}
qsizetype minStart(qsizetype a, qsizetype b) {
    // -1 means absent, so a plain minimum would let a missing candidate win. For "Film 2012" the
    // pair "19" gives -1 and "20" gives 5, and the result is 5.
    return a < 0 ? b : (b < 0 ? a : std::min(a, b));
}
// One of `chars` directly followed by a digit.
qsizetype charThenDigit(QStringView t, QStringView chars) {
    for (qsizetype i = 0; i + 1 < t.size(); ++i)
        if (isAsciiDigit(t[i + 1]) && inSet(t[i], chars)) return i;
    return -1;
}
// Start of the first run of at least `length` digits.
qsizetype digitRun(QStringView t, int length) {
    int run = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        run = isAsciiDigit(t[i]) ? run + 1 : 0;
        // Steps back from the digit that completes the run: in "Show 105" the third digit is at 7,
        // so the run starts at 7 - 3 + 1 = 5.
        if (run >= length) return i - length + 1;
    }
    return -1;
}
// "1x2": the earliest start of up to three digits before an "x" that a digit follows.
qsizetype digitsAroundX(QStringView t) {
    for (qsizetype i = 1; i + 1 < t.size(); ++i)
        if ((t[i] == u'x' || t[i] == u'X') && isAsciiDigit(t[i - 1]) && isAsciiDigit(t[i + 1]))
            return std::max<qsizetype>(0, i - 3);
    return -1;
}
QChar firstNonSpace(QStringView t) {
    for (QChar c : t)
        if (!isAsciiSpace(c)) return c;
    // Blank or empty text gives the null character, which is neither a digit nor "[", so the tests
    // built on this fail for it.
    return QChar();
}
// "$" also matches before a final line terminator (U+000A to U+000D).
bool endsWithDigit(QStringView t) {
    return !t.isEmpty() && (isAsciiDigit(t.back()) || (t.back() >= u'\n' && t.back() <= u'\r'));
}
bool startsWithAny(QStringView t, QStringView chars) {
    return !t.isEmpty() && inSet(t.front(), chars);
}
bool adjacentSpaces(QStringView t) {
    return std::adjacent_find(t.begin(), t.end(),
                              [](QChar a, QChar b) { return isAsciiSpace(a) && isAsciiSpace(b); }) != t.end();
}

// Defines a function that builds its pattern on the first call and returns the same object
// afterwards. The test is an expression over `t`; its lambda captures nothing, which is what lets
// it become the plain function pointer in Pattern.
#define RX(name, pattern, test)                                                                              \
    const Pattern& name() {                                                                                  \
        static const Pattern p{IcuRegex(QStringLiteral(pattern)),                                            \
                               [](QStringView t) -> qsizetype { return test; }};                             \
        return p;                                                                                            \
    }

// clean()
RX(bracketTag, R"([\[\{][^\]\}]*[\]\}])", firstOf(t, u"[{"))
RX(groupSuffix, R"(-[A-Z0-9]{2,20}$)", firstOf(t, u"-"))
RX(anyBracket, R"([\(\)\[\]\{\}])", firstOf(t, u"()[]{}"))
RX(trailingHyphen, R"(\s*-\s*$)", when(t.contains(u'-')))
RX(leadingHyphen, R"(^\s*-\s*)", when(t.contains(u'-')))
RX(spaceRun, R"(\s{2,})", when(adjacentSpaces(t)))
// normalizeKey()
RX(notKeyChar, R"([^a-z0-9 ])", ((void)t, 0))
// Episode markers, tried in order. Look-behinds and "\b" take no width, so a match starts at the
// marker's first letter or digit.
RX(markerSE, R"((?i)(?:\b|(?<=[a-z]))s(\d{1,3})[ ._-]?e(\d{1,3})(?:[ ._-]?(?:-|e|to)[ ._-]?e?(\d{1,3}))?\b)",
   charThenDigit(t, u"sS"))
RX(markerX, R"((?i)\b(\d{1,3})x(\d{1,3})(?:[ ._-]?-[ ._-]?(?:\d{1,3}x)?(\d{1,3}))?\b)", digitsAroundX(t))
RX(markerSeason,
   R"((?i)\bseason[ ._-]?(\d{1,3})[ ._-]+episode[ ._-]?(\d{1,3})(?:[ ._-]?-[ ._-]?(\d{1,3}))?\b)",
   findWord(t, "episode") < 0 ? -1 : findWord(t, "season"))
RX(markerSeries,
   R"((?i)\bseries[ ._-]?(\d{1,3})[ ._-]+episode[ ._-]?(\d{1,3})(?:[ ._-]?-[ ._-]?(\d{1,3}))?\b)",
   findWord(t, "episode") < 0 ? -1 : findWord(t, "series"))
RX(markerCompact, R"((?<![\dx])(\d{1,2})(\d{2})(?![\dip]))", digitRun(t, 3))
// Folders.
RX(seasonFolderSkip, R"((?i)^(season|series|s|staffel|saison)[ ._-]?\d{1,3}$)", when(endsWithDigit(t)))
RX(extrasFolderSkip, R"((?i)^(specials?|extras?|disc ?\d*|cd ?\d*)$)", when(startsWithAny(t, u"sSeEdDcC")))
RX(seasonFolder, R"((?i)^(?:season|series|s|staffel|saison)[ ._-]?(\d{1,3})$)", when(endsWithDigit(t)))
RX(specialsFolder, R"((?i)^(specials?|extras?|season 0)$)", when(startsWithAny(t, u"sSeE")))
// Bare episode numbers.
RX(bareEpisode, R"((?i)\bep?(?:isode)?[ ._-]?(\d{1,3})(?:[ ._-]?-[ ._-]?(\d{1,3}))?\b)",
   hasDigit(t) ? firstOf(t, u"eE") : -1)
RX(bareLeading, R"(^\s*(\d{1,3})(?:\s*-\s*(\d{1,3}))?\s*(?:[-._ ]|$))", when(isAsciiDigit(firstNonSpace(t))))
RX(bareAfterDash, R"([-–]\s*(\d{1,3})\s*(?:\[|\(|v\d|$))", hasDigit(t) ? firstOf(t, u"-") : -1)
// Bracket-tagged episodes.
RX(leadingTag, R"(^\s*\[[^\]]+\])", when(firstNonSpace(t) == u'['))
RX(taggedEpisode, R"([-–]\s*(\d{1,3})(?:v\d)?\s*(?:\[|\(|$))", hasDigit(t) ? firstOf(t, u"-") : -1)
// Years.
RX(bracketYear, R"([\(\[](19|20)(\d{2})[\)\]])", hasDigit(t) ? firstOf(t, u"([") : -1)
RX(freeYear, R"((?<![\d])(19|20)(\d{2})(?![\d]))", minStart(findPair(t, u'1', u'9'), findPair(t, u'2', u'0')))

#undef RX

// The words that end a title, as UTF-16 views over storage that lives as long as the set.
const std::unordered_set<std::u16string_view>& noiseTokens() {
    // Must not change once filled: the set's views point into these strings, and a short string
    // can keep its characters inside the object itself, so a reallocation would leave the views
    // dangling.
    static const std::vector<std::u16string> storage = [] {
        // Words are compared after clean() has turned dots into blanks, so "5.1" arrives as "5"
        // and "1". Entries must be lower case and start and end with a letter or digit, as the
        // compared form does.
        const char* const words[] = {
            "480p",      "576p",     "720p",     "1080p",   "1080i",     "2160p",       "4k",
            "uhd",       "hd",       "sd",       "hdr",     "hdr10",     "dv",          "dolbyvision",
            "bluray",    "blu-ray",  "brrip",    "bdrip",   "bdremux",   "remux",       "webrip",
            "web-dl",    "webdl",    "web",      "hdtv",    "pdtv",      "dvdrip",      "dvdscr",
            "dvd",       "hdrip",    "camrip",   "cam",     "ts",        "tc",          "r5",
            "vhsrip",    "x264",     "x265",     "h264",    "h265",      "hevc",        "avc",
            "xvid",      "divx",     "mpeg2",    "av1",     "aac",       "aac2",        "ac3",
            "eac3",      "dts",      "dtshd",    "truehd",  "atmos",     "flac",        "mp3",
            "opus",      "5",        "1",        "7",       "2",         "51",          "71",
            "ddp",       "dd",       "dd5",      "ddp5",    "dts-hd",    "proper",      "repack",
            "internal",  "limited",  "extended", "unrated", "uncut",     "remastered",  "theatrical",
            "directors", "director", "cut",      "imax",    "criterion", "anniversary", "edition",
            "multi",     "dual",     "audio",    "subbed",  "dubbed",    "sub",         "subs",
            "complete",  "eng",      "english",  "ita",     "fre",       "fra",         "ger",
            "spa",       "jpn",      "kor",      "rus",     "nordic",    "repost",      "readnfo",
            "nfo",       "sample",   "retail"};
        std::vector<std::u16string> s;
        for (const char* w : words)
            s.emplace_back(w, w + std::strlen(w));
        return s;
    }();
    static const std::unordered_set<std::u16string_view> set(storage.begin(), storage.end());
    return set;
}

std::u16string_view view(const QString& s) {
    // The view borrows the string's buffer, so the string must outlive it and stay unchanged.
    return {reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())};
}

bool isAscii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x80) return false;
    return true;
}

bool isAlnumOrMark(char32_t c) {
    // Marks count as part of the word so that a combining accent on its last letter isn't trimmed
    // away.
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

// The code point that starts at i / ends at i, with its length in UTF-16 units.
char32_t codePointAt(QStringView s, qsizetype i, qsizetype* length) {
    if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(s[i], s[i + 1]);
    }
    *length = 1;
    // An unpaired surrogate comes back as itself with length 1, so loops that advance by the
    // length still move on.
    return s[i].unicode();
}

char32_t codePointBefore(QStringView s, qsizetype i, qsizetype* length) {
    if (s[i - 1].isLowSurrogate() && i >= 2 && s[i - 2].isHighSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(s[i - 2], s[i - 1]);
    }
    *length = 1;
    return s[i - 1].unicode();
}

// The lower-cased word with everything but letters, marks and digits trimmed from both ends.
QString testForm(const QString& word) {
    // Lower-casing comes before trimming because it can change the length, which would make
    // positions taken from the original word wrong.
    const QString lower = word.toLower();
    qsizetype begin = 0, end = lower.size(), n = 0;
    while (begin < end && !isAlnumOrMark(codePointAt(lower, begin, &n)))
        begin += n;
    while (end > begin && !isAlnumOrMark(codePointBefore(lower, end, &n)))
        end -= n;
    return (begin == 0 && end == lower.size()) ? lower : lower.mid(begin, end - begin);
}

// A word that ends a title: its test form, or the part of it before a "-", is a noise word.
bool isNoiseWord(QStringView word) {
    const auto& noise = noiseTokens();
    const auto test = [&](std::u16string_view form) {
        // For "x264-GRP" the whole form "x264-grp" isn't listed, but "x264" before the hyphen is.
        // "Spider-Man" stays, as neither "spider-man" nor "spider" is listed.
        if (noise.count(form)) return true;
        const size_t hyphen = form.find(u'-');
        return hyphen != std::u16string_view::npos && noise.count(form.substr(0, hyphen));
    };
    // Short ASCII words are lower-cased and trimmed on the stack, which saves two strings per
    // word. This branch must give the same form as testForm, which handles longer words and other
    // scripts.
    char16_t buf[40];
    if (word.size() <= qsizetype(std::size(buf)) &&
        std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        const auto alnum = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); };
        qsizetype n = 0;
        for (QChar c : word)
            buf[n++] = (c >= u'A' && c <= u'Z') ? char16_t(c.unicode() | 0x20) : c.unicode();
        qsizetype b = 0, e = n;
        while (b < e && !alnum(buf[b]))
            ++b;
        while (e > b && !alnum(buf[e - 1]))
            --e;
        // A word with no letter or digit, such as a lone "-", trims to an empty form. That isn't
        // in the list, so the word doesn't end the title.
        return test(std::u16string_view(buf + b, size_t(e - b)));
    }
    const QString form = testForm(word.toString());
    return test(view(form));
}

bool hasUppercaseLetter(const QString& s) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); i += n) {
        const auto cat = QChar::category(codePointAt(s, i, &n));
        // Titlecase covers single characters that combine a capital with a small letter, such as
        // U+01C5.
        if (cat == QChar::Letter_Uppercase || cat == QChar::Letter_Titlecase) return true;
    }
    return false;
}

// Length in UTF-16 units of the first user-perceived character.
qsizetype firstCharacterLength(const QString& s) {
    if (s.size() <= 1) return s.size();
    // Two ASCII characters in a row are separate characters except for CR LF, which counts as one.
    // An ASCII letter followed by a combining accent goes on to the boundary finder.
    if (s[0].unicode() < 0x80 && s[1].unicode() < 0x80 && !(s[0] == u'\r' && s[1] == u'\n')) return 1;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    const qsizetype next = finder.toNextBoundary();
    return next < 0 ? s.size() : next;
}

// More than one user-perceived character.
bool longerThanOne(const QString& s) {
    // The size alone isn't enough: "e" plus a combining accent has size 2 but is one character.
    return s.size() > 1 && firstCharacterLength(s) < s.size();
}

QString capitalizeWords(const QString& text) {
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    QStringList out;
    out.reserve(words.size());
    for (const QString& w : words) {
        const qsizetype n = firstCharacterLength(w);
        // Only the first character changes, so the rest of the word keeps its case. It is taken as
        // a whole, accents included, and its upper-case form may be longer, as "ß" becomes "SS".
        out.append(w.left(n).toUpper() + w.mid(n));
    }
    return out.join(u' ');
}

// The first n UTF-16 units (empty for n <= 0, the whole text beyond its length).
QString prefix(const QString& text, qsizetype n) {
    return n <= 0 ? QString() : text.left(n);
}

// An absolute path with no empty, "." or ".." components and no trailing slash.
bool isCleanAbsolute(QStringView p) {
    // Lets folderChain skip QDir::cleanPath for paths that are already in their simplest form.
    // Relative paths answer false.
    if (p.isEmpty() || p[0] != u'/') return false;
    if (p.size() == 1) return true;
    if (p.back() == u'/') return false;
    for (qsizetype i = 0; i < p.size(); ++i) {
        if (p[i] != u'/') continue;
        // The component that follows this slash.
        qsizetype end = i + 1;
        while (end < p.size() && p[end] != u'/')
            ++end;
        const qsizetype n = end - i - 1;
        if (n == 0 || (n == 1 && p[i + 1] == u'.') || (n == 2 && p[i + 1] == u'.' && p[i + 2] == u'.'))
            return false;
        // Stops one short of the next slash so that the loop's own increment lands on it.
        i = end - 1;
    }
    return true;
}

qsizetype componentCount(QStringView p) {
    qsizetype n = 0;
    // Counts the places where a component begins, so repeated or trailing slashes add nothing:
    // "/media/tv" gives 2 and "/" gives 0.
    for (qsizetype i = 0; i < p.size(); ++i)
        if (p[i] != u'/' && (i == 0 || p[i - 1] == u'/')) ++n;
    return n;
}

// Folder names between the root and the file, nearest first; only the number of the root's
// components counts, not their names.
QStringList folderChain(const QString& filePath, const QString& rootPath) {
    const QString file = isCleanAbsolute(filePath) ? filePath : QDir::cleanPath(filePath);
    const qsizetype slash = file.lastIndexOf(u'/');
    // A bare file name has no folders to offer.
    if (slash < 0) return {};
    QString parent = slash == 0 ? QStringLiteral("/") : file.left(slash);
    if (!isCleanAbsolute(parent)) parent = QDir::cleanPath(parent);
    // The view of cleanPath's temporary string lasts only to the end of this statement, which is
    // long enough for the count. Storing the view in a variable would leave it dangling.
    const qsizetype rootCount = componentCount(
        isCleanAbsolute(rootPath) ? QStringView(rootPath) : QStringView(QDir::cleanPath(rootPath)));
    // With the root "/m/tv" and the file "/m/tv/Show/Season 1/a.mkv" the counts are 4 and 2, so
    // two names are taken: "Season 1", then "Show". A file directly in the root gives 0 and an
    // empty chain.
    qsizetype extra = componentCount(parent) - rootCount;
    QStringList chain;
    qsizetype end = parent.size();
    while (extra-- > 0) {
        while (end > 0 && parent[end - 1] == u'/')
            --end;
        // In a relative path the first component has no slash before it; lastIndexOf then gives -1
        // and the start becomes 0.
        const qsizetype start = parent.lastIndexOf(u'/', end - 1) + 1;
        chain.append(parent.mid(start, end - start));
        end = start;
    }
    return chain;
}

// What episodeMarker reads from a name. The remainder is the raw text ahead of the marker, which
// showTitle cleans later.
struct Marker {
    qint64 season = 0;
    qint64 episode = 0;
    std::optional<qint64> end;
    QString remainder;
};

// An episode number found without a season; parsePath takes the season from the folders.
struct BareNumber {
    qint64 number = 0;
    std::optional<qint64> end;
};

std::optional<qint64> endAfter(const IcuRegex::Match& m, int group, qint64 episode) {
    const auto end = m.integer(group);
    // Keeps the rule that the last episode lies after the first: "S01E05-03" yields episode 5 with
    // no end.
    if (end && *end > episode) return end;
    return std::nullopt;
}

std::optional<Marker> episodeMarker(const QString& name) {
    // The spelled-out forms come before the compact one, which needs more guards.
    // "Show.S01E02-E04" gives season 1, episode 2, end 4 and the remainder "Show.".
    for (const Pattern* re : {&markerSE(), &markerX(), &markerSeason(), &markerSeries()}) {
        const auto m = re->firstMatch(name);
        if (!m) continue;
        const auto season = m->integer(1), episode = m->integer(2);
        if (!season || !episode) continue;
        return Marker{*season, *episode, endAfter(*m, 3, *episode), prefix(name, m->start)};
    }
    const auto m = markerCompact().firstMatch(name);
    if (!m) return std::nullopt;
    // The last two digits are the episode and the one or two before them the season: "105" is
    // season 1, episode 5, and "1205" is season 12, episode 5.
    const auto season = m->integer(1), episode = m->integer(2);
    if (!season || !episode || *season < 1 || *season > 40) return std::nullopt;
    const auto whole = parseDecimal(m->text());
    // Picture heights and years have the same shape as a compact marker: without this, 720 would
    // be season 7, episode 20, and 2012 would be season 20, episode 12.
    if (!whole || *whole == 480 || *whole == 720 || *whole == 1080 || *whole == 2160 ||
        (*whole >= 1900 && *whole <= 2100))
        return std::nullopt;
    const QString before = prefix(name, m->start);
    // The number must follow some title text. A file named "300" therefore isn't season 3, episode
    // 0, and goes on to the later rules.
    if (FilenameParser::clean(before).isEmpty()) return std::nullopt;
    return Marker{*season, *episode, std::nullopt, before};
}

QString showTitle(const QString& remainder, const QStringList& chain) {
    const QString t = FilenameParser::clean(remainder);
    // A title of one character is too weak to accept at once, so the folders are asked first,
    // nearest first. If none offers a longer title, the short or empty one is returned after all,
    // and callers must expect an empty result.
    if (longerThanOne(t)) return t;
    for (const QString& folder : chain) {
        if (seasonFolderSkip().contains(folder) || extrasFolderSkip().contains(folder)) continue;
        const QString c = FilenameParser::clean(folder);
        if (longerThanOne(c)) return c;
    }
    return t;
}

std::optional<qint64> seasonFromFolders(const QStringList& chain) {
    // The chain runs from the nearest folder outwards, so the innermost season folder wins.
    for (const QString& folder : chain) {
        const auto m = seasonFolder().firstMatch(folder);
        if (!m) continue;
        if (const auto season = m->integer(1)) return season;
    }
    return std::nullopt;
}

std::optional<BareNumber> bareEpisodeNumber(const QString& name) {
    // An "e", "ep" or "episode" prefix is the stronger sign and goes first, then a number that
    // opens the name: "01-03 Title" gives episode 1 with end 3. parsePath calls this only below a
    // season or specials folder, since a movie called "12 Years" would read as episode 12.
    for (const Pattern* re : {&bareEpisode(), &bareLeading()}) {
        const auto m = re->firstMatch(name);
        if (!m) continue;
        if (const auto number = m->integer(1)) return BareNumber{*number, endAfter(*m, 2, *number)};
    }
    const auto m = bareAfterDash().firstMatch(name);
    if (!m) return std::nullopt;
    // This pattern captures a single number, so there is no end to read.
    if (const auto number = m->integer(1)) return BareNumber{*number, std::nullopt};
    return std::nullopt;
}

bool isSpecialsFolder(const QStringList& chain) {
    // The whole chain counts, so a file deeper inside a specials folder is still a special.
    for (const QString& folder : chain)
        if (specialsFolder().contains(folder)) return true;
    return false;
}

FilenameParser::Movie movieTitleAndYear(const QString& name, const QStringList& chain) {
    std::optional<qint64> year;
    QString titlePart = name;
    // A bracketed year beats a free one, and the title is what stands before it. "Film (1999)"
    // gives the title part "Film " and joins "19" and "99" into 1999.
    if (const auto m = bracketYear().firstMatch(name)) {
        year = parseDecimal(QString(*m->groups[1] + *m->groups[2]));
        titlePart = prefix(name, m->start);
    } else {
        const auto all = freeYear().matches(name);
        if (!all.isEmpty()) {
            // The last free year is used because a title can itself contain one:
            // "2001.A.Space.Odyssey.1968" gives the year 1968 and keeps 2001 in the title.
            const IcuRegex::Match& last = all.last();
            const QString before = prefix(name, last.start);
            // Without title text before it, the number is the title: "1917" stays a title with no
            // year.
            if (!FilenameParser::clean(before).isEmpty()) {
                year = parseDecimal(QString(*last.groups[1] + *last.groups[2]));
                titlePart = before;
            }
        }
    }
    QString title = FilenameParser::clean(titlePart);
    // An empty or one-character title gives way to the nearest folder with a longer one, and stays
    // as it is if there is none.
    if (!longerThanOne(title)) {
        for (const QString& folder : chain) {
            const QString c = FilenameParser::clean(folder);
            if (longerThanOne(c)) {
                title = c;
                break;
            }
        }
    }
    return {title, year};
}

} // namespace

QString FilenameParser::normalizeKey(const QString& text) {
    QString folded;
    // ASCII text has no accents to strip, so lower-casing alone gives the same result as the ICU
    // route.
    if (isAscii(text)) {
        folded = text.toLower();
    } else {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
        icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
        u.foldCase(U_FOLD_CASE_DEFAULT);
        // Decomposition splits "é" into "e" and a combining accent, so that the loop below can
        // drop the accent: "Amélie" becomes "amelie". The status is checked before the normalizer
        // is used; on failure the case-folded text goes on undecomposed.
        icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(u, status) : u;
        if (U_FAILURE(status)) decomposed = u;
        icu::UnicodeString stripped;
        for (int32_t i = 0; i < decomposed.length();) {
            const UChar32 c = decomposed.char32At(i);
            if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(c);
            // Characters outside the basic plane take two UTF-16 units, so the step depends on the
            // character.
            i += U16_LENGTH(c);
        }
        folded = QString(reinterpret_cast<const QChar*>(stripped.getBuffer()), stripped.length());
    }
    bool plain = true;
    for (QChar c : folded) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ')) {
            plain = false;
            break;
        }
    }
    // Other characters become blanks instead of vanishing, which keeps words apart: "Spider-Man"
    // and "Spider Man" both give "spider man". The check above saves the regular expression for
    // text that needs it.
    if (!plain) folded = notKeyChar().replaceAll(folded, QStringLiteral(" "));
    QStringList words = folded.split(u' ', Qt::SkipEmptyParts);
    // Removes one article at most, and only at the front: "The Office" gives "office", while a
    // title that is just "The" gives an empty key.
    if (!words.isEmpty() && (words.front() == u"the" || words.front() == u"a" || words.front() == u"an"))
        words.removeFirst();
    return words.join(u' ');
}

QString FilenameParser::clean(const QString& input) {
    QString text = input;
    // Tags in square or curly brackets go first, while they are still whole; once the text is
    // split into words, a noise word inside a tag could end the title early.
    text = bracketTag().replaceAll(text, QStringLiteral(" "));
    text.replace(u'_', u' ');
    text.replace(u'.', u' ');

    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        qsizetype end = text.indexOf(u' ', i);
        if (end < 0) end = text.size();
        const QStringView word = QStringView(text).mid(i, end - i);
        i = end + 1;
        if (word.isEmpty()) continue;
        // The first noise word ends the title and drops the rest with it: "Some Title 1080p
        // x264-GRP" keeps "Some Title". If the first word is noise, the result is empty.
        if (isNoiseWord(word)) break;
        if (!kept.isEmpty()) kept += u' ';
        kept += word;
    }
    text = std::move(kept);

    // Handles a group name attached to the title itself, as in "Some Title-GRP". It takes 2 to 20
    // capitals or digits at the very end, so "Spider-Man" is left whole.
    if (const auto m = groupSuffix().firstMatch(text)) text = text.left(m->start);
    // Brackets go before the hyphens because removing one can expose a hyphen at the end: "Show -
    // (" ends up as "Show". Blanks are collapsed last, since the earlier steps can leave runs of
    // them.
    text = anyBracket().replaceAll(text, QStringLiteral(" "));
    text = trailingHyphen().replaceAll(text, QString());
    text = leadingHyphen().replaceAll(text, QString());
    text = spaceRun().replaceAll(text, QStringLiteral(" "));
    text = text.trimmed();
    // One capital anywhere is taken as deliberate casing and the text is left alone; "some title"
    // becomes "Some Title".
    if (!text.isEmpty() && !hasUppercaseLetter(text)) text = capitalizeWords(text);
    return text;
}

FilenameParser::Result FilenameParser::parse(const QUrl& url, const QUrl& root) {
    const auto pathOf = [](const QUrl& u) {
        // For other schemes the path is percent-decoded, so "%20" reaches the parser as a blank.
        return u.isLocalFile() ? u.toLocalFile() : u.path(QUrl::FullyDecoded);
    };
    return parsePath(pathOf(url), pathOf(root));
}

FilenameParser::Result FilenameParser::parsePath(const QString& filePath, const QString& rootPath) {
    const QString name = deletingPathExtension(lastPathComponent(filePath));
    const QStringList chain = folderChain(filePath, rootPath);

    // A marker in the name outranks the folders: "Show.S01E03" inside "Season 2" is season 1.
    if (const auto marker = episodeMarker(name))
        return Episode{showTitle(marker->remainder, chain), marker->season, marker->episode, marker->end};

    const auto season = seasonFromFolders(chain);
    std::optional<BareNumber> bare;
    if (season) {
        bare = bareEpisodeNumber(name);
        // The show comes from the folders alone, because the text around a bare number is often
        // the episode's own title.
        if (bare) return Episode{showTitle(QString(), chain), *season, bare->number, bare->end};
    }

    if (isSpecialsFolder(chain)) {
        const QString show = showTitle(QString(), chain);
        // With a season folder the number was already looked for above and not found, or the
        // method would have returned. Here the name is searched only if that didn't happen.
        if (!season) bare = bareEpisodeNumber(name);
        // A special without a number becomes season 0, episode 0. Without a show name from the
        // folders, the file goes on to the remaining rules.
        if (!show.isEmpty())
            return Episode{show, 0, bare ? bare->number : 0, bare ? bare->end : std::nullopt};
    }

    if (leadingTag().contains(name)) {
        if (const auto m = taggedEpisode().firstMatch(name)) {
            const auto number = m->integer(1);
            const QString show = clean(prefix(name, m->start));
            // The name carries no season, so season 1 is assumed: "[Grp] Show - 05 [1080p]" gives
            // the show "Show", season 1, episode 5. clean() removes the leading tag from the
            // title.
            if (number && !show.isEmpty()) return Episode{show, 1, *number, std::nullopt};
        }
    }

    // Reached when no episode rule has applied, so an unrecognised name still gives a movie,
    // possibly with an empty title and no year.
    return movieTitleAndYear(name, chain);
}
