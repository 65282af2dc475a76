#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Reading one whole file of ours: the library files, the defaults, the artwork cache, the
// command-line tool's reads. Only a regular file is read (a link to one reads through), and it is
// opened without waiting, so a FIFO or a device in its place is refused before anything could
// block on it or read on without end.
namespace WholeFile {

// The most any reader of ours takes in from one file or one network reply: 256 MiB. The largest
// real ones (the library of a very large collection, a server's list of tens of thousands of
// titles) are a few tens of megabytes.
inline constexpr qint64 maxBytes = qint64(256) * 1024 * 1024;

// Room the JSON parser wants past the end of its input, reserved after the bytes read, so it can
// parse them in place.
inline constexpr qsizetype parserPadding = 64;

struct Read {
    enum class Outcome {
        read,
        missing,    // nothing at the path (or a folder on the way is missing)
        notRegular, // a folder, a FIFO, a device or a socket
        unreadable, // there, but it cannot be opened or read (no permission, an I/O error)
        tooLarge,   // longer than the bound
    };
    Outcome outcome = Outcome::missing;
    QByteArray bytes; // the whole file, for `read`
    QString reason;   // the system's text, e.g. "Permission denied", for the last three
};

// The system's text for an errno value, e.g. "Permission denied".
QString systemText(int error);

// The file at `path`, at most `limit` bytes of it.
Read read(const QString& path, qint64 limit = maxBytes);

} // namespace WholeFile
