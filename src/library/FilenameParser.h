#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

// Turns a video file's name, and the folders between it and its library folder, into an
// episode of a show or a movie. Works on the text of the path alone; every operation is pure
// and may run on any thread.
class FilenameParser {
public:
    struct Episode {
        QString show;
        qint64 season = 0; // 0: specials
        qint64 episode = 0;
        std::optional<qint64> end; // last episode of a multi-episode file, > episode

        bool operator==(const Episode&) const = default;
    };
    struct Movie {
        QString title;
        std::optional<qint64> year; // 1900 to 2099

        bool operator==(const Movie&) const = default;
    };
    using Result = std::variant<Episode, Movie>;

    // `url` is the video's file URL, `root` the library folder it was found under.
    static Result parse(const QUrl& url, const QUrl& root);
    // The same over plain paths.
    static Result parsePath(const QString& filePath, const QString& rootPath);

    // The comparison key of a title: case and diacritics folded (root locale), everything but
    // a-z, 0-9 and blanks dropped, a leading "the", "a" or "an" removed, single blanks.
    static QString normalizeKey(const QString& text);
    // A display title from a release-style name ("Some.Title.1080p.x264-GRP" -> "Some Title").
    static QString clean(const QString& text);

    FilenameParser() = delete;
};
