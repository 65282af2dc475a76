/*
 * Turns the argument list into one command and its outcome into an exit code. runCli drops the
 * words that start with "--", takes the first remaining word as the command and passes the others
 * to dispatch, which loads the library view that command needs and calls the function that prints
 * it. Commands return nothing: a failure travels up as a CliExit, and runCli alone turns it into a
 * message and a code.
 */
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
    // The longest command text is 27 characters, so a width of 32 leaves a gap of at least five
    // before the descriptions.
    for (const auto& row : rows)
        text += QStringLiteral("  ") + padded(QString::fromUtf8(row[0]), 32) + QString::fromUtf8(row[1]) +
                QLatin1Char('\n');
    text += QStringLiteral("\nPlayback happens in the Vantile app, so resume points and watched marks\n"
                           "are shared with it. Add `--json` to ls, search or continue for scripts.");
    cx.out.print(text);
}

QList<TitleSummary> ofKind(const QList<TitleSummary>& titles, MediaKind kind) {
    QList<TitleSummary> out;
    for (const TitleSummary& t : titles)
        if (t.kind == kind) out.append(t);
    return out;
}

void dispatch(const QString& command, const QStringList& rest, CliContext& cx) {
    // The second name is an optional alias. The comparison is case-sensitive, so "LS" matches
    // nothing and ends as an unknown command.
    auto is = [&](const char* a, const char* b = nullptr) {
        return command == QLatin1String(a) || (b && command == QLatin1String(b));
    };
    // The lists and the summary read only what they print; a show's episodes and the requests
    // take the whole records.
    if (is("ls", "list")) {
        if (rest.isEmpty()) return list(LibraryFiles::librarySummary().entries, cx);
        const LibraryDocument& library = LibraryFiles::library();
        // Only the first word is the title, so a title with spaces must be quoted: `ls Breaking
        // Bad` looks up "Breaking". Search joins its words instead and needs no quotes.
        const MediaEntry entry = resolveOne(rest.first(), library.entries, cx);
        if (entry.kind == MediaKind::Show) return listEpisodes(entry, cx);
        return list({TitleSummary::of(entry)}, cx);
    }
    if (is("movies")) return list(ofKind(LibraryFiles::librarySummary().entries, MediaKind::Movie), cx);
    if (is("shows", "tv")) return list(ofKind(LibraryFiles::librarySummary().entries, MediaKind::Show), cx);
    if (is("search", "find")) {
        if (rest.isEmpty()) failWith(1, QStringLiteral("usage: vantile search <words>"));
        return list(find(rest.join(QLatin1Char(' ')), LibraryFiles::librarySummary().entries), cx);
    }
    if (is("continue", "watching")) {
        const LibrarySummary& library = LibraryFiles::librarySummary();
        const WatchState watch = LibraryFiles::watchState();
        return list(inProgressByActivity(library.entries, watch, cx.now), cx);
    }
    if (is("play")) return playCommand(rest, cx);
    if (is("resume")) return resumeCommand(rest, cx);
    if (is("open", "show")) return openCommand(rest, cx);
    if (is("status", "info")) return printStatus(LibraryFiles::librarySummary(), cx);
    if (is("help", "-h")) return printUsage(cx);
    // Reached only when no name matched, since each branch above returns or fails.
    failWith(64, QStringLiteral("unknown command \u201c") + command +
                     QStringLiteral("\u201d. Try `vantile help`."));
}

} // namespace

int runCli(const QStringList& args) {
    Output out(STDOUT_FILENO);
    // Colour only on a terminal, and never when NO_COLOR is set at all, even to nothing.
    const bool color = ::isatty(STDOUT_FILENO) == 1 && std::getenv("NO_COLOR") == nullptr;
    // The context's time is fixed here, once, so that every progress check of a run uses the same
    // now.
    CliContext cx{Styles{color}, args.contains(QStringLiteral("--json")), out};

    QStringList positional;
    // Options may stand anywhere, and an unknown one is dropped. `vantile --help` therefore leaves
    // no command and falls back to "help", while "-h" has a single dash and stays as a command
    // word.
    for (const QString& a : args)
        if (!a.startsWith(QLatin1String("--"))) positional.append(a);
    const QString command = positional.isEmpty() ? QStringLiteral("help") : positional.first();
    const QStringList rest = positional.mid(1);

    try {
        dispatch(command, rest, cx);
    } catch (const CliExit& exit) {
        // Flushed before the error is written, so that text a command printed before failing, such
        // as the candidates for an ambiguous title, comes first on a shared terminal.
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
