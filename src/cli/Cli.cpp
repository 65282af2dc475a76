#include "cli/Cli.h"

#include "cli/Context.h"
#include "cli/LibraryFiles.h"
#include "cli/Listing.h"
#include "cli/Lookup.h"
#include "cli/Requests.h"

#include <cstdlib>
#include <unistd.h>

namespace {

void printUsage(CliContext& cx) {
    static const char* const rows[][2] = {
        {"vantile ls", "every title"},
        {"vantile ls \"Breaking Bad\"", "a show's seasons and episodes"},
        {"vantile movies | shows", "one kind"},
        {"vantile search <words>", "find titles"},
        {"vantile continue", "what's in progress"},
        {"vantile play \"Title\"", "play a movie, or a show's next episode"},
        {"vantile play \"Title\" S02E04", "a specific episode (also 2x4)"},
        {"vantile resume [\"Title\"]", "pick up where you left off"},
        {"vantile open \"Title\"", "open the title page in Vantile"},
        {"vantile status", "library summary"},
        {"--json", "machine-readable ls / search / status"},
    };
    QString text = cx.styles.bold(QStringLiteral("vantile")) +
                   QStringLiteral(" \u2014 your Vantile library, from the terminal\n\n");
    for (const auto& row : rows)
        text += QStringLiteral("  ") + padded(QString::fromUtf8(row[0]), 32) + QString::fromUtf8(row[1]) +
                QLatin1Char('\n');
    text += QStringLiteral("\nPlayback happens in the Vantile app, so resume points and watched marks\n"
                           "are shared with it. Add `--json` to ls, search or continue for scripts.");
    cx.out.print(text);
}

void printStatus(CliContext& cx) {
    const LibraryDocument& library = LibraryFiles::library();
    const WatchState watch = LibraryFiles::watchState();
    qint64 movies = 0, shows = 0, files = 0, bytes = 0, inProgress = 0;
    for (const MediaEntry& e : library.entries) {
        (e.kind == MediaKind::Show ? shows : movies) += 1;
        files += e.files.size();
        for (const MediaFileRef& f : e.files)
            if (__builtin_add_overflow(bytes, f.sizeBytes, &bytes))
                bytes = f.sizeBytes < 0 ? INT64_MIN : INT64_MAX;
        if (isInProgress(watch, e, cx.now)) ++inProgress;
    }
    const Styles& s = cx.styles;
    const QString dot = QStringLiteral(" \u00b7 ");
    cx.out.print(s.bold(QStringLiteral("Vantile library")));
    cx.out.print(QStringLiteral("  ") + QString::number(movies) + QStringLiteral(" movies") + dot +
                 QString::number(shows) + QStringLiteral(" shows") + dot + QString::number(files) +
                 QStringLiteral(" files") + dot + formatByteCount(bytes));
    if (library.lastScan)
        cx.out.print(QStringLiteral("  last updated ") + s.dim(formatDateTime(*library.lastScan)));
    cx.out.print(QStringLiteral("  ") + QString::number(inProgress) + QStringLiteral(" in progress") + dot +
                 QString::number(watch.watchedMovies.size()) + QStringLiteral(" movies watched"));
    cx.out.print(QStringLiteral("  ") + s.dim(LibraryFiles::directory()));
}

QList<MediaEntry> ofKind(const QList<MediaEntry>& entries, MediaKind kind) {
    QList<MediaEntry> out;
    for (const MediaEntry& e : entries)
        if (e.kind == kind) out.append(e);
    return out;
}

void dispatch(const QString& command, const QStringList& rest, CliContext& cx) {
    auto is = [&](const char* a, const char* b = nullptr) {
        return command == QLatin1String(a) || (b && command == QLatin1String(b));
    };
    if (is("ls", "list")) {
        const LibraryDocument& library = LibraryFiles::library();
        if (rest.isEmpty()) return list(library.entries, cx);
        const MediaEntry entry = resolveOne(rest.first(), library.entries, cx);
        if (entry.kind == MediaKind::Show) return listEpisodes(entry, cx);
        return list({entry}, cx);
    }
    if (is("movies")) return list(ofKind(LibraryFiles::library().entries, MediaKind::Movie), cx);
    if (is("shows", "tv")) return list(ofKind(LibraryFiles::library().entries, MediaKind::Show), cx);
    if (is("search", "find")) {
        if (rest.isEmpty()) failWith(1, QStringLiteral("usage: vantile search <words>"));
        const LibraryDocument& library = LibraryFiles::library();
        return list(find(rest.join(QLatin1Char(' ')), library.entries), cx);
    }
    if (is("continue", "watching")) {
        const LibraryDocument& library = LibraryFiles::library();
        const WatchState watch = LibraryFiles::watchState();
        return list(inProgressByActivity(library.entries, watch, cx.now), cx);
    }
    if (is("play")) return playCommand(rest, cx);
    if (is("resume")) return resumeCommand(rest, cx);
    if (is("open", "show")) return openCommand(rest, cx);
    if (is("status", "info")) return printStatus(cx);
    if (is("help", "-h")) return printUsage(cx);
    failWith(64, QStringLiteral("unknown command \u201c") + command +
                     QStringLiteral("\u201d. Try `vantile help`."));
}

} // namespace

int runCli(const QStringList& args) {
    Output out(STDOUT_FILENO);
    // Colour only on a terminal, and never when NO_COLOR is set at all, even to nothing.
    const bool color = ::isatty(STDOUT_FILENO) == 1 && std::getenv("NO_COLOR") == nullptr;
    CliContext cx{Styles{color}, args.contains(QStringLiteral("--json")), out};

    QStringList positional;
    for (const QString& a : args)
        if (!a.startsWith(QLatin1String("--"))) positional.append(a);
    const QString command = positional.isEmpty() ? QStringLiteral("help") : positional.first();
    const QStringList rest = positional.mid(1);

    try {
        dispatch(command, rest, cx);
    } catch (const CliExit& exit) {
        out.flush();
        if (!exit.message.isEmpty()) {
            const QByteArray text = "vantile: " + exit.message.toUtf8() + '\n';
            writeAll(STDERR_FILENO, text.constData(), text.size());
        }
        return exit.code;
    }
    out.flush();
    return 0;
}
