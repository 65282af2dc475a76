#include "cli/Requests.h"

#include "cli/LibraryFiles.h"
#include "cli/Listing.h"
#include "cli/Lookup.h"
#include "models/PercentEncoding.h"

#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program. Passing it on gives the opener the tool's own
// environment, desktop session variables included.
extern char** environ;

namespace {

// Runs the opener and waits for it: its exit status, or the error that kept it from starting.
struct OpenerResult {
    // An errno value; accepted means something only while this is 0.
    int startError = 0;
    bool accepted = false;
};

OpenerResult runOpener(const QByteArray& url) {
    // A parent that ignores SIGCHLD would leave no status to wait for.
    std::signal(SIGCHLD, SIG_DFL);
    const char* program = "xdg-open";
    // The arguments reach the program without a shell, so the '?' and '&' in the URL need no
    // quoting. The array has to end with a null pointer.
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(url.constData()), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so errno is not consulted here.
    const int error = ::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
    if (error != 0) return {error, false};
    int status = 0;
    pid_t waited;
    // A signal can interrupt the wait before the child ends; the call is then repeated.
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // A failed wait counts as started but not accepted, so send reports it with its last message.
    if (waited < 0) return {0, false};
    return {0, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

} // namespace

QString requestUrl(const QString& host, const QueryItems& items) {
    QByteArray url = "vantile://" + percentEncoded(host);
    for (qsizetype i = 0; i < items.size(); ++i) {
        url.append(i == 0 ? '?' : '&');
        url.append(percentEncoded(items[i].first)).append('=').append(percentEncoded(items[i].second));
    }
    return QString::fromLatin1(url);
}

void send(const QString& host, const QueryItems& items, CliContext& cx) {
    const QString url = requestUrl(host, items);
    if (host.isEmpty() || !QUrl(url, QUrl::StrictMode).isValid())
        failWith(1, QStringLiteral("couldn't build the request"));
    // What is printed comes before anything the opener writes.
    cx.out.flush();
    // The encoded URL is plain ASCII, so Latin-1 loses nothing. The temporary bytes live until
    // runOpener returns, which keeps its argv pointer valid.
    const OpenerResult result = runOpener(url.toLatin1());
    if (result.startError != 0)
        failWith(1, QStringLiteral("couldn't launch Vantile: xdg-open: ") +
                        QString::fromLocal8Bit(std::strerror(result.startError)));
    if (!result.accepted) failWith(1, QStringLiteral("Vantile didn't accept the request. Is it installed?"));
}

void playCommand(const QStringList& rest, CliContext& cx) {
    if (rest.isEmpty()) failWith(1, QStringLiteral("usage: vantile play <title> [S02E04 | 2x4 | next]"));
    const LibraryDocument& library = LibraryFiles::library();
    // Only the first word names the title, so a title with spaces must arrive as one argument; the
    // words after it choose the episode.
    const MediaEntry entry = resolveOne(rest.first(), library.entries, cx);
    const QStringList episodeWords = rest.mid(1);
    const QString title = entry.displayTitle();

    // For anything but a show the episode words are ignored.
    if (entry.kind != MediaKind::Show) {
        cx.out.print(QStringLiteral("Playing ") + title + QStringLiteral("\u2026"));
        send(QStringLiteral("play"), {{QStringLiteral("id"), entry.id}}, cx);
        return;
    }
    // With no episode words, or words parseEpisode cannot read, control falls through to the
    // resume target below.
    if (const auto asked = parseEpisode(episodeWords)) {
        const auto [season, episode] = *asked;
        const QString code = episodeCode(season, episode);
        // Checked before printing, so a missing file never follows a "Playing" line.
        if (!entry.file(season, episode))
            failWith(1, title + QLatin1Char(' ') + code + QStringLiteral(" isn't on disk."));
        cx.out.print(QStringLiteral("Playing ") + title + QLatin1Char(' ') + code + QStringLiteral("\u2026"));
        send(QStringLiteral("play"),
             {{QStringLiteral("id"), entry.id},
              {QStringLiteral("season"), QString::number(season)},
              {QStringLiteral("episode"), QString::number(episode)}},
             cx);
        return;
    }
    const WatchState watch = LibraryFiles::watchState();
    // The target serves the check and the printed line; the request below carries the entry's id
    // alone, without season or episode.
    const auto target = watch.resumeTarget(entry, cx.now);
    if (!target) failWith(1, QStringLiteral("Nothing left to play in ") + title + QLatin1Char('.'));
    cx.out.print(QStringLiteral("Playing ") + title + QLatin1Char(' ') +
                 episodeCode(target->season, target->number) + QLatin1Char(' ') + target->title +
                 QStringLiteral("\u2026"));
    send(QStringLiteral("play"), {{QStringLiteral("id"), entry.id}}, cx);
}

void resumeCommand(const QStringList& rest, CliContext& cx) {
    const LibraryDocument& library = LibraryFiles::library();
    const WatchState watch = LibraryFiles::watchState();
    MediaEntry entry;
    if (!rest.isEmpty()) {
        // A named title is taken as it is, without checking that it is in progress.
        entry = resolveOne(rest.first(), library.entries, cx);
    } else {
        const QList<MediaEntry> candidates = inProgressByActivity(library.entries, watch, cx.now);
        if (candidates.isEmpty()) failWith(1, QStringLiteral("Nothing in progress."));
        entry = candidates.first();
    }
    cx.out.print(QStringLiteral("Resuming ") + entry.displayTitle() + QStringLiteral("\u2026"));
    send(QStringLiteral("play"), {{QStringLiteral("id"), entry.id}}, cx);
}

void openCommand(const QStringList& rest, CliContext& cx) {
    if (rest.isEmpty()) failWith(1, QStringLiteral("usage: vantile open <title>"));
    const LibraryDocument& library = LibraryFiles::library();
    const MediaEntry entry = resolveOne(rest.first(), library.entries, cx);
    send(QStringLiteral("open"), {{QStringLiteral("id"), entry.id}}, cx);
}
