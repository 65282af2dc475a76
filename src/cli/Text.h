#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// Ends the tool with an exit code; `main` writes the message, if any, as "vantile: <message>"
// to standard error in one write.
struct CliExit {
    int code = 1;
    QString message;
};

[[noreturn]] void failWith(int code, const QString& message);

// Standard output, buffered; flushed before an error message, before a child process starts
// and at the end.
class Output {
public:
    Output() = default;
    explicit Output(int fd) : m_fd(fd) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() { flush(); }

    // One printed item: the text and a newline.
    void print(const QString& text);
    void print(const QByteArray& utf8);
    void flush();

private:
    int m_fd = 1;
    QByteArray m_buffer;
};

// Writes the whole buffer to a descriptor, retrying short writes; false on an error.
bool writeAll(int fd, const char* data, qsizetype size);

// ANSI styles; the text passes unchanged without colour.
struct Styles {
    bool color = false;
    QString bold(const QString& text) const;
    QString dim(const QString& text) const;
    QString watchedMark() const;
};

// Unicode's default lower-case mapping, the same in every locale (final sigma included).
QString lowercased(const QString& text);

// User-perceived characters (extended grapheme clusters).
qsizetype graphemeCount(const QString& text);
// `text` followed by spaces up to `width` characters when it is shorter.
QString padded(const QString& text, qsizetype width);

// "2h 5m" from an hour on (hours and minutes), "45m" below; nothing when the value cannot be
// shown.
std::optional<QString> formatDuration(double seconds);
// A file-style byte count in decimal units: "532 bytes", "1 byte", "1.2 GB".
QString formatByteCount(qint64 bytes);
// An abbreviated date with a short time, in the user's locale and time zone.
QString formatDateTime(const QDateTime& date);
// "S02E04"
QString episodeCode(qint64 season, qint64 episode);
