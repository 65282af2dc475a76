#pragma once

#include "models/Cancellation.h"
#include "platform/core/Installed.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

class QNetworkAccessManager;

// A request that failed below HTTP: no network, no answer in time, a refused or lost
// connection. The text is fixed per code and never carries the address.
class TransportError : public std::runtime_error {
public:
    enum class Code {
        timedOut,
        notConnectedToInternet,
        cannotConnectToHost,
        cannotFindHost,
        networkConnectionLost,
        secureConnectionFailed,
        httpTooManyRedirects,
        unsupportedURL,
        unknown,
    };
    explicit TransportError(Code code) : std::runtime_error(message(code).toStdString()), m_code(code) {}
    Code code() const { return m_code; }
    static QString message(Code code);

private:
    Code m_code;
};

// A body that does not decode as the payload asked for. what() is the fixed user text;
// context() says where it went wrong (key path and expectation), for logs and tests.
class DecodingError : public std::runtime_error {
public:
    enum class Kind { dataCorrupted, keyNotFound, valueNotFound, typeMismatch };
    DecodingError(Kind kind, QString context)
        : std::runtime_error(message(kind).toStdString()), m_kind(kind), m_context(std::move(context)) {}
    Kind kind() const { return m_kind; }
    const QString& context() const { return m_context; }
    static QString message(Kind kind);

private:
    Kind m_kind;
    QString m_context;
};

// How one request through the session behaves.
struct WebOptions {
    // No bytes for this long fails the request with TransportError::timedOut.
    std::chrono::milliseconds idleTimeout{20000};
    // The whole exchange may take this long; 0: no limit.
    std::chrono::milliseconds totalTimeout{0};
    QNetworkRequest::CacheLoadControl cache = QNetworkRequest::PreferNetwork;
    // The HTTP method and the body it sends (empty for GET).
    QByteArray method = "GET";
    QByteArray body;
};

// The one HTTP session of catalogue, artwork and update requests, and the text helpers the
// catalogues share. All requests are made from the main thread, where the session lives; bodies
// are decoded on a worker thread and the caller resumes on the main thread.
//
// The session keeps a URL cache of 8 MiB in memory and 128 MiB on disk (in the XDG cache
// folder). Requests follow the HTTP caching rules of the replies (fresh entries are served
// without a request). A secret query item ("api_key", "X-Plex-Token") never becomes part of a
// cache address, and a
// request that carries an "Authorization" header follows redirects only within its origin.
class Web {
public:
    using Headers = QHash<QString, QString>; // header field name -> value

    // What an HTTP exchange gave. `status` is 0 for a reply that is not HTTP.
    struct Reply {
        int status = 0;
        QByteArray body;
        QUrl url; // the final address, after redirects
        QList<std::pair<QByteArray, QByteArray>> headers;
        bool fromCache = false;

        // The first header of that name (case-insensitive), or an empty array.
        QByteArray header(const QByteArray& name) const;
    };

    using Options = WebOptions;

    static constexpr qint64 memoryCacheBytes = 8388608; // 8 MiB
    static constexpr qint64 diskCacheBytes = 134217728; // 128 MiB

    using Instance = Installed<QNetworkAccessManager, Web>;

    // The shared session: the one installed (see Installed.h).
    static QNetworkAccessManager* session();
    // A session as session() expects it, with its URL cache; made on the main thread, after the
    // application object.
    static std::unique_ptr<QNetworkAccessManager> makeSession();
    // The disk tier's folder: "com.morvane.VantilePlex/URLCache" in the XDG cache folder.
    static QString diskCacheDirectory();

    // A request through the session (GET unless the options say otherwise). While the machine
    // is offline the request waits for a network for at most 60 seconds, then fails with
    // TransportError::notConnectedToInternet. Transport failures throw TransportError, a
    // cancelled token CancelledError; any HTTP status is returned as it came.
    static QCoro::Task<Reply> load(QUrl url, Headers headers = {}, Options options = Options(),
                                   CancelToken cancel = CancelToken());

    // Whether a request to `url` would wait for a network now: the machine is offline and the
    // address is not this machine's own. A run of many requests asks once, before them.
    static bool isOffline(const QUrl& url);

    // Fetches `url` and decodes the body as T with `T::fromJson(const QByteArray&)`, which
    // throws DecodingError. A status outside 200...299 throws MetadataError::badResponse; a
    // reply that is not HTTP is decoded as it is. Idle time-out 20 s, whole request 60 s.
    template <class T>
    static QCoro::Task<T> getJSON(QUrl url, Headers headers = {}, CancelToken cancel = CancelToken()) {
        const QByteArray body = co_await jsonBody(std::move(url), std::move(headers), cancel);
        std::optional<T> value;
        co_await offMainThread([&body, &value] { value.emplace(T::fromJson(body)); });
        cancel.throwIfCancelled();
        co_return std::move(*value);
    }

    // Runs `work` on a worker thread; resumes the caller once, on its own thread, and rethrows
    // what `work` threw. The awaiting frame outlives the work, so the work captures what it needs
    // by reference. A closure that owns something (a captured copy with a destructor) may not be
    // passed as a temporary: GCC 12 destroys such a lambda inside a co_await expression twice.
    template <class Work> static QCoro::Task<> offMainThread(Work&& work) {
        static_assert(std::is_lvalue_reference_v<Work> ||
                          std::is_trivially_destructible_v<std::remove_cvref_t<Work>>,
                      "capture by reference, or name the work before the co_await");
        return runOffMainThread(std::function<void()>(std::forward<Work>(work)));
    }

    // Tags removed ("<[^>]+>"), then "&amp;", "&quot;", "&#39;" and "&nbsp;" decoded in that
    // order, then white space and line breaks trimmed at both ends.
    static QString stripHTML(const QString& html);

    // A calendar day "yyyy-MM-dd" (en_US_POSIX, UTC) as midnight UTC; nothing when the whole
    // text is not such a day.
    static std::optional<QDateTime> isoDay(const QString& text);

    // Query items that carry a credential: "api_key" (TMDB) and "X-Plex-Token" (Plex artwork and
    // streams). They never reach a cache address or a log line.
    static bool isSecretQueryItem(const QString& decodedName);

    // The address with the value of every secret query item replaced, for log lines.
    static QString redacted(const QUrl& url);

    // Test seams: whether the machine counts as offline (default: the system's reachability,
    // online when it cannot be told; loopback addresses never wait), and how long a request
    // waits for a network.
    static void setOfflineProbe(std::function<bool()> probe);
    static void setOfflineWait(std::chrono::milliseconds wait);

    Web() = delete;

private:
    static QCoro::Task<> runOffMainThread(std::function<void()> work);
    static QCoro::Task<QByteArray> jsonBody(QUrl url, Headers headers, CancelToken cancel);
};
