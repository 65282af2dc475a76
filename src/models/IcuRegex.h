#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
class RegexMatcher;
U_NAMESPACE_END

// An ICU regular expression, compiled once, matched over QString's UTF-16 text in place: every
// offset is a UTF-16 code-unit offset into the searched text. A pattern that does not compile
// matches nothing. Safe to share between threads: each thread matches with a matcher of its own.
class IcuRegex {
public:
    struct Match {
        qsizetype start = 0; // UTF-16 offsets, end exclusive
        qsizetype end = 0;
        QList<std::optional<QString>> groups; // 0: the whole match; i: capture group i

        const QString& text() const { return *groups.front(); }
        // Capture group i read as a decimal integer; nothing when absent, empty or not a number.
        std::optional<qint64> integer(int i) const;
    };

    explicit IcuRegex(const QString& pattern);
    ~IcuRegex();
    IcuRegex(const IcuRegex&) = delete;
    IcuRegex& operator=(const IcuRegex&) = delete;

    bool isValid() const { return m_pattern != nullptr; }

    // Each search may begin at `from` when the caller knows that no match starts earlier; the
    // text before it still counts for look-behind, "\b" and "^".

    // Whether the pattern matches anywhere in the text.
    bool contains(const QString& text, qsizetype from = 0) const;
    std::optional<Match> firstMatch(const QString& text, qsizetype from = 0) const;
    // Every non-overlapping match, left to right.
    QList<Match> matches(const QString& text, qsizetype from = 0) const;
    // Every match replaced by the replacement, taken literally.
    QString replaceAll(const QString& text, const QString& replacement, qsizetype from = 0) const;

private:
    class Lease;
    icu::RegexMatcher* matcher() const;
    static Match capture(const icu::RegexMatcher& m, const QString& text);

    std::unique_ptr<icu::RegexPattern> m_pattern;
    size_t m_serial; // this pattern's slot in each thread's matchers
};
