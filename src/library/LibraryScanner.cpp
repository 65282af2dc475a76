/*
 * Turns library folders into sorted movie and show groups. A worker job walks the roots and
 * collects candidate files, several threads parse their names in chunks, and the job then groups
 * the results by key in the order found, folds films into shows of the same title, and sorts.
 * Progress leaves through a one-slot mailbox that the main thread empties. One polled cancel check
 * is shared by the walk, the parsing and the grouping, so each stage can stop on its own and hand
 * on what it has.
 */
#include "library/LibraryScanner.h"

#include "library/DirectoryWalk.h"
#include "library/FilenameParser.h"
#include "models/IcuRegex.h"
#include "models/TextRules.h"
#include "platform/core/LongJobs.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QMutex>
#include <QPromise>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Matches whole words only: "Heat.sample" is caught, "Resampled" is not. Compiled once, on first
// use.
const IcuRegex& ignoredNames() {
    static const IcuRegex re(
        QStringLiteral(R"((?i)(^|[ ._-])(sample|trailer|preview|rarbg|proof|screener-sample)([ ._-]|$))"));
    return re;
}

// Anchored at both ends, so a folder must bear exactly one of these names: "Extras" is pruned,
// "Extras Season 1" is walked.
const IcuRegex& ignoredFolders() {
    static const IcuRegex re(QStringLiteral(
        R"((?i)^(extras?|featurettes?|behind the scenes|deleted scenes|interviews|trailers?|shorts|samples?|other|subs|subtitles|@eadir|\.@__thumb)$)"));
    return re;
}

// Whether an ASCII name could match `ignoredNames`: one of its words, in any letter case, bounded
// by the start or end of the name or by a blank, ".", "_" or "-". Names with other characters
// always go to the pattern.
bool mayBeIgnoredName(QStringView name) {
    // Must list every word of the `ignoredNames` pattern in lower case. A word added only there
    // would never be found in an ASCII name, because this check runs first and its "no" is final.
    static const char* const words[] = {"sample", "trailer", "preview", "rarbg", "proof", "screener-sample"};
    const auto separator = [](QChar c) { return c == u' ' || c == u'.' || c == u'_' || c == u'-'; };
    // "$" also matches before a final line terminator.
    const auto endOrSeparator = [&](qsizetype at) {
        // A line terminator before the end of the name is accepted too. That only costs a run of
        // the pattern, which decides.
        return at == name.size() || separator(name[at]) || (name[at] >= u'\n' && name[at] <= u'\r');
    };
    // Case-insensitive matching can pair other letters with ASCII ones, such as the long s with
    // "s", which the comparison below does not do.
    for (QChar c : name)
        if (c.unicode() >= 0x80) return true;
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && !separator(name[i - 1])) continue;
        for (const char* w : words) {
            qsizetype k = 0;
            // Setting bit 0x20 lower-cases ASCII letters and leaves "-" (0x2D) unchanged. It also
            // turns 0x0D into "-", a false yes that the pattern corrects.
            while (w[k] && i + k < n && (name[i + k].unicode() | 0x20) == char16_t(w[k] | 0x20))
                ++k;
            // `w[k]` is the terminator only after the whole word matched. In "a.sample" the word
            // starts at 2 and k ends at 6, so position 8, the end of the name, is the boundary
            // tested.
            if (!w[k] && endOrSeparator(i + k)) return true;
        }
    }
    return false;
}

// A file that passed the filters of the walk, with the cleaned root it was found under, which the
// parser takes beside the path.
struct Candidate {
    QString path;
    QString root;
    qint64 size = 0;
};

// The newest report on its way to the main thread. The worker replaces a report the main
// thread has not taken yet and posts at most one delivery at a time, so it never waits.
class ProgressMailbox : public std::enable_shared_from_this<ProgressMailbox> {
public:
    explicit ProgressMailbox(LibraryScanner::ProgressHandler handler) : m_handler(std::move(handler)) {}

    // Must be called on an object owned by a shared_ptr, since the queued delivery takes a share
    // of it.
    void post(const LibraryScanner::Progress& p) {
        if (!m_handler) return;
        QCoreApplication* app = QCoreApplication::instance();
        // Without an application there is no event loop to queue on, and on the main thread a
        // direct call needs no queue.
        if (!app || QThread::currentThread() == app->thread()) {
            m_handler(p);
            return;
        }
        {
            QMutexLocker lock(&m_mutex);
            m_latest = p;
            // The delivery already queued will take the report just stored, so a burst of reports
            // can end in a single handler call.
            if (m_posted) return;
            m_posted = true;
        }
        // The captured share keeps the mailbox alive when the scan ends before the main thread
        // gets to the delivery.
        QMetaObject::invokeMethod(
            app, [self = shared_from_this()] { self->deliver(); }, Qt::QueuedConnection);
    }

private:
    void deliver() {
        LibraryScanner::Progress p;
        {
            // Taking the report and clearing the flag happen under one lock. A report posted just
            // after it sees the flag down and queues its own delivery, so the closing report
            // cannot be left behind.
            QMutexLocker lock(&m_mutex);
            p = std::move(m_latest);
            m_posted = false;
        }
        // Called without the lock, so a slow handler does not hold up the worker's next post().
        m_handler(p);
    }

    const LibraryScanner::ProgressHandler m_handler;
    QMutex m_mutex;
    LibraryScanner::Progress m_latest;
    bool m_posted = false;
};

// What one name yielded. `done` tells a parsed name without a title from a slot that no thread
// reached before a cancellation.
struct Parsed {
    QString key; // empty when the name yields no title
    MediaKind kind = MediaKind::Movie;
    QString title;
    std::optional<qint64> year;
    MediaFileRef ref;
    bool done = false;
};

Parsed parseOne(const Candidate& c) {
    Parsed p;
    p.done = true;
    p.ref.path = c.path;
    p.ref.filename = lastPathComponent(c.path);
    p.ref.sizeBytes = c.size;
    const FilenameParser::Result result = FilenameParser::parsePath(c.path, c.root);
    if (const auto* ep = std::get_if<FilenameParser::Episode>(&result)) {
        // Leaves the key empty, which makes run() list the file as skipped.
        if (ep->show.isEmpty()) return p;
        p.key = QStringLiteral("show:") + FilenameParser::normalizeKey(ep->show);
        p.kind = MediaKind::Show;
        p.title = ep->show;
        p.ref.season = ep->season;
        p.ref.episode = ep->episode;
        p.ref.episodeEnd = ep->end;
    } else {
        const auto& movie = std::get<FilenameParser::Movie>(result);
        if (movie.title.isEmpty()) return p;
        p.key = QStringLiteral("movie:") + FilenameParser::normalizeKey(movie.title);
        // The year is part of the key, so films of one title from 1984 and 2021 stay apart, and a
        // file without a year forms a third group. Show keys carry no year.
        if (movie.year) p.key += u':' + QString::number(*movie.year);
        p.kind = MediaKind::Movie;
        p.title = movie.title;
        p.year = movie.year;
    }
    return p;
}

// Threads claim chunk numbers from an atomic counter and write only the slots of their own chunk.
// The vector never changes size, so no lock is needed and slot i belongs to candidate i whichever
// thread filled it.
std::vector<Parsed> parseAll(const QList<Candidate>& candidates, const std::function<bool()>& cancelled) {
    std::vector<Parsed> parsed(size_t(candidates.size()));
    constexpr qsizetype chunk = 512;
    // Rounds up: 1100 files give (1100 + 511) / 512 = 3 chunks, the last ending at 1100. No files
    // give 0 chunks, so no helper starts and work() returns at once.
    const qsizetype chunks = (candidates.size() + chunk - 1) / chunk;
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        for (qsizetype k; (k = next.fetch_add(1)) < chunks;) {
            // The chunk just claimed is given up, and its slots keep `done` false.
            if (cancelled()) return;
            const qsizetype end = std::min(candidates.size(), (k + 1) * chunk);
            for (qsizetype i = k * chunk; i < end; ++i)
                parsed[size_t(i)] = parseOne(candidates[i]);
        }
    };
    // No more threads than chunks. hardware_concurrency() may answer 0, hence the floor of 1.
    const qsizetype threads = std::min<qsizetype>(chunks, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<QFuture<void>> helpers;
    // Counts from 1 because the calling thread takes a share itself.
    for (qsizetype t = 1; t < threads; ++t)
        helpers.push_back(QtConcurrent::run(longJobPool(), work));
    work();
    // The helpers refer to locals of this call, so it must not return before the last one has
    // ended.
    for (QFuture<void>& t : helpers)
        t.waitForFinished();
    return parsed;
}

// A walk that is cancelled still passes through the later stages. While the cancellation holds
// they stop at their first check, so the outcome then has its count and skipped files but no
// groups.
LibraryScanner::Outcome run(const QList<QUrl>& roots, const LibraryScanner::Options& options,
                            ProgressMailbox& progress, const std::function<bool()>& cancelled) {
    LibraryScanner::Outcome outcome;
    QList<Candidate> candidates;
    // A folder reached through two roots (one inside another) is walked once, so each file
    // becomes at most one candidate; this also keeps the walk out of mount loops.
    DirectoryWalk::Visited visited;

    for (const QUrl& rootUrl : roots) {
        const QString root = QDir::cleanPath(rootUrl.isLocalFile() ? rootUrl.toLocalFile() : rootUrl.path());
        if (root.isEmpty()) continue;
        DirectoryWalk::walk(
            root,
            [&](const DirectoryWalk::Entry& e) {
                if (cancelled()) return DirectoryWalk::Action::stop;
                if (e.kind == DirectoryWalk::Kind::directory)
                    return ignoredFolders().contains(e.name) ? DirectoryWalk::Action::next
                                                             : DirectoryWalk::Action::descend;
                if (e.kind != DirectoryWalk::Kind::regular) return DirectoryWalk::Action::next;
                if (!LibraryScanner::hasVideoExtension(e.name)) return DirectoryWalk::Action::next;
                // A regular file whose size cannot be read is left out altogether, and is not
                // listed as skipped either.
                const auto size = e.size();
                if (!size) return DirectoryWalk::Action::next;
                const QString path = e.path();
                // The dot exists here, since hasVideoExtension() has already required one.
                const QStringView stem = QStringView(e.name).left(extensionDot(e.name));
                if (mayBeIgnoredName(stem) && ignoredNames().contains(stem.toString())) {
                    outcome.skippedFiles.append(path);
                    return DirectoryWalk::Action::next;
                }
                // Size 0 passes. With a minimum of 50, a file of 49 bytes is set aside, while one
                // of 50 or of 0 is kept.
                if (*size >= 1 && *size < options.minimumBytes) {
                    outcome.skippedFiles.append(path);
                    return DirectoryWalk::Action::next;
                }
                candidates.append({path, root, *size});
                if (candidates.size() % 25 == 0) progress.post({qint64(candidates.size()), e.name});
                return DirectoryWalk::Action::next;
            },
            &visited);
    }
    // Counted before parsing, so it includes files that the grouping moves to the skipped list for
    // want of a title.
    outcome.found = candidates.size();
    progress.post({outcome.found, QString()});

    // Parsing is pure, so it runs on several threads ahead of the grouping; the grouping walks
    // the candidates in the order found and checks for cancellation before each.
    std::vector<Parsed> parsed = parseAll(candidates, cancelled);

    QList<LibraryScanner::ScanGroup> groups;
    // Holds positions in `groups`, not pointers, as appending may move the elements. Groups must
    // therefore not be removed or reordered until the merge below is over.
    QHash<QString, qsizetype> byKey;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        Parsed& p = parsed[size_t(i)];
        // Ends at the first unparsed slot instead of stepping over it, so the groups always cover
        // an unbroken run of files from the start.
        if (cancelled() || !p.done) break;
        if (p.key.isEmpty()) {
            outcome.skippedFiles.append(candidates[i].path);
            continue;
        }
        const auto it = byKey.constFind(p.key);
        if (it != byKey.constEnd()) {
            groups[*it].files.append(std::move(p.ref));
        } else {
            // The size before the append is the position the new group will take. Its title and
            // year come from this first file; later files add only themselves.
            byKey.insert(p.key, groups.size());
            groups.append({p.key, p.kind, p.title, p.year, {std::move(p.ref)}});
        }
    }

    // Films named like a show of the same folder join the show.
    QList<bool> merged(groups.size(), false);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (groups[i].kind != MediaKind::Movie) continue;
        // Looks up the title without the year, so a film whose key ends in a year still finds the
        // show.
        const auto show =
            byKey.constFind(QStringLiteral("show:") + FilenameParser::normalizeKey(groups[i].title));
        if (show == byKey.constEnd()) continue;
        groups[*show].files.append(groups[i].files);
        // Only marked, because removing the group would shift the positions kept in `byKey`.
        merged[i] = true;
    }
    for (qsizetype i = 0; i < groups.size(); ++i)
        if (!merged[i]) outcome.groups.append(std::move(groups[i]));

    for (LibraryScanner::ScanGroup& g : outcome.groups)
        std::stable_sort(g.files.begin(), g.files.end(), [](const MediaFileRef& a, const MediaFileRef& b) {
            // A missing season or episode counts as 0, so film files merged into a show come
            // before season 1.
            const qint64 sa = a.season.value_or(0), sb = b.season.value_or(0);
            if (sa != sb) return sa < sb;
            const qint64 ea = a.episode.value_or(0), eb = b.episode.value_or(0);
            if (ea != eb) return ea < eb;
            return compareScalars(a.filename, b.filename) < 0;
        });
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so titles that compare equal stay in the order found.
    std::stable_sort(outcome.groups.begin(), outcome.groups.end(),
                     [&](const LibraryScanner::ScanGroup& a, const LibraryScanner::ScanGroup& b) {
                         return collator.compare(a.title, b.title) < 0;
                     });
    return outcome;
}

} // namespace

const QSet<QString>& LibraryScanner::videoExtensions() {
    static const QSet<QString> set{QStringLiteral("mkv"),  QStringLiteral("mp4"),  QStringLiteral("m4v"),
                                   QStringLiteral("avi"),  QStringLiteral("mov"),  QStringLiteral("wmv"),
                                   QStringLiteral("flv"),  QStringLiteral("webm"), QStringLiteral("mpg"),
                                   QStringLiteral("mpeg"), QStringLiteral("m2ts"), QStringLiteral("mts"),
                                   QStringLiteral("ts"),   QStringLiteral("vob"),  QStringLiteral("divx"),
                                   QStringLiteral("ogm"),  QStringLiteral("rmvb"), QStringLiteral("3gp")};
    return set;
}

bool LibraryScanner::hasVideoExtension(QStringView name) {
    const qsizetype dot = extensionDot(name);
    if (dot < 0) return false;
    const QStringView ext = name.mid(dot + 1);
    char16_t buf[8];
    // Short ASCII extensions are lower-cased on the stack and looked up without allocating;
    // fromRawData() only borrows the buffer, which outlives the lookup.
    if (ext.size() <= qsizetype(std::size(buf))) {
        qsizetype n = 0;
        for (QChar c : ext) {
            if (c.unicode() >= 0x80) break;
            buf[n++] = (c >= u'A' && c <= u'Z') ? char16_t(c.unicode() | 0x20) : c.unicode();
        }
        if (n == ext.size())
            return videoExtensions().contains(QString::fromRawData(reinterpret_cast<const QChar*>(buf), n));
    }
    // Reached by long or non-ASCII extensions. Full lower-casing matters for the latter: the
    // Kelvin sign, for one, becomes a plain "k".
    return videoExtensions().contains(ext.toString().toLower());
}

QFuture<LibraryScanner::Outcome> LibraryScanner::scan(const QList<QUrl>& roots, const Options& options,
                                                      ProgressHandler progress, CancelToken stop) {
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    // Started before the job is queued, so the caller gets a future that already counts as
    // running.
    promise->start();
    (void)QtConcurrent::run(longJobPool(), [promise, roots, options, progress = std::move(progress), stop] {
        // Borrows the job's own captures. That holds because run() waits for its helpers before it
        // returns.
        const auto cancelled = [&] { return stop.isCancelled() || promise->isCanceled(); };
        const auto mailbox = std::make_shared<ProgressMailbox>(progress);
        Outcome outcome = run(roots, options, *mailbox, cancelled);
        promise->addResult(std::move(outcome));
        promise->finish();
    });
    return future;
}
