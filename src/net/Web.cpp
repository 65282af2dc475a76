/*
 * Sends HTTP requests through one shared network manager and gives back replies, decoded bodies or
 * exceptions. load() holds a request while the machine is offline, then builds it and passes the
 * running reply to HttpSupport::exchange(). jsonBody() adds the status check on top, and
 * runOffMainThread() carries the decoding that getJSON() does with the body. The offline probe and
 * wait sit in one mutex-guarded Settings object that may change while requests are waiting. The
 * HTML and date helpers at the end use none of this.
 */
#include "net/Web.h"
#include "net/HttpSupport.h"
#include "net/WhenFinished.h"

#include "models/IcuRegex.h"
#include "net/MetadataError.h"
#include "net/WebCache.h"
#include "platform/core/Logging.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QPromise>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>

#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

VANTILE_LOCAL_LOG(lcWeb, "web")

using namespace std::chrono_literals;

QString TransportError::message(Code code) {
    switch (code) {
    case Code::timedOut:
        return QStringLiteral("The request timed out.");
    case Code::notConnectedToInternet:
        return QStringLiteral("The Internet connection appears to be offline.");
    case Code::cannotConnectToHost:
        return QStringLiteral("Could not connect to the server.");
    case Code::cannotFindHost:
        return QStringLiteral("A server with the specified hostname could not be found.");
    case Code::networkConnectionLost:
        return QStringLiteral("The network connection was lost.");
    case Code::secureConnectionFailed:
        return QStringLiteral(
            "An SSL error has occurred and a secure connection to the server cannot be made.");
    case Code::httpTooManyRedirects:
        return QStringLiteral("too many HTTP redirects");
    case Code::unsupportedURL:
        return QStringLiteral("unsupported URL");
    // Falls through to the text after the switch, which also answers a value outside the
    // enumeration.
    case Code::unknown:
        break;
    }
    return QStringLiteral("unknown error");
}

QString DecodingError::message(Kind kind) {
    switch (kind) {
    case Kind::keyNotFound:
    case Kind::valueNotFound:
        return QStringLiteral("The data couldn\u2019t be read because it is missing.");
    case Kind::dataCorrupted:
    case Kind::typeMismatch:
        break;
    }
    return QStringLiteral("The data couldn\u2019t be read because it isn\u2019t in the correct format.");
}

QByteArray Web::Reply::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    // An absent header and one with an empty value both look empty to the caller.
    return {};
}

namespace {

// `lock` guards the other two fields; code outside this struct holds it just long enough to copy
// or replace one.
struct Settings {
    QMutex lock;
    std::function<bool()> offlineProbe;
    std::chrono::milliseconds offlineWait = 60s;
};

Settings& settings() {
    static Settings s;
    return s;
}

bool systemSaysOffline() {
    // The backend is loaded once, on the first call. If that fails, the result is kept and the
    // machine counts as online from then on.
    static const bool loaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (!loaded || !QNetworkInformation::instance()) return false;
    return QNetworkInformation::instance()->reachability() == QNetworkInformation::Reachability::Disconnected;
}

bool isLoopback(const QUrl& url) {
    const QString host = url.host();
    // "localhost" is a name, which QHostAddress does not parse, so it is compared separately.
    // Other names give a null address and count as remote; nothing is resolved here.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

std::chrono::milliseconds offlineWait() {
    QMutexLocker locker(&settings().lock);
    return settings().offlineWait;
}

bool carriesAuthorization(const Web::Headers& headers) {
    // The hash compares its keys case-sensitively, so a plain lookup would miss "authorization".
    // Hence the walk over the keys.
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        if (it.key().compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

QString Web::diskCacheDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/com.morvane.VantilePlex/URLCache");
}

QNetworkAccessManager* Web::session() {
    return &Instance::get("Web::session");
}

std::unique_ptr<QNetworkAccessManager> Web::makeSession() {
    auto m = HttpSupport::makeManager();
    const QString folder = diskCacheDirectory();
    QDir().mkpath(folder);
    // The manager takes ownership of the cache, so both end together.
    m->setCache(new WebCache(memoryCacheBytes, diskCacheBytes, folder, m.get()));
    return m;
}

bool Web::isOffline(const QUrl& url) {
    std::function<bool()> probe;
    {
        // The probe is copied under the lock and called after it is released. The mutex is not
        // recursive, so a probe that called setOfflineProbe() would otherwise deadlock.
        QMutexLocker locker(&settings().lock);
        probe = settings().offlineProbe;
    }
    // An installed probe decides for every address, loopback included; the loopback exemption
    // belongs to the system check alone.
    if (probe) return probe();
    return !isLoopback(url) && systemSaysOffline();
}

void Web::setOfflineProbe(std::function<bool()> probe) {
    // An empty function brings the system check back.
    QMutexLocker locker(&settings().lock);
    settings().offlineProbe = std::move(probe);
}

void Web::setOfflineWait(std::chrono::milliseconds wait) {
    QMutexLocker locker(&settings().lock);
    settings().offlineWait = wait;
}

bool Web::isSecretQueryItem(const QString& decodedName) {
    return decodedName == QLatin1String("api_key") ||
           decodedName.compare(QLatin1String("X-Plex-Token"), Qt::CaseInsensitive) == 0;
}

QString Web::redacted(const QUrl& url) {
    if (!url.hasQuery()) return url.toString();
    QStringList items;
    // Splitting the encoded form keeps an "&" inside a value (%26) from breaking the item apart.
    // "api_key=abc&page=2" becomes "api_key=<redacted>&page=2"; a secret name without "=" gets the
    // marker too.
    for (const QString& item : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? item : item.left(eq);
        if (isSecretQueryItem(QUrl::fromPercentEncoding(name.toUtf8())))
            items.append(name + QStringLiteral("=<redacted>"));
        else
            items.append(item);
    }
    QUrl copy = url;
    copy.setQuery(QString());
    return copy.toString() + QLatin1Char('?') + items.join(QLatin1Char('&'));
}

QCoro::Task<Web::Reply> Web::load(QUrl url, Headers headers, Options options, CancelToken cancel) {
    cancel.throwIfCancelled();
    QNetworkAccessManager* manager = session();
    Q_ASSERT_X(QThread::currentThread() == manager->thread(), "Web::load",
               "requests are made on the main thread");

    // Started before the offline wait, so that time counts against the total time-out as well.
    QElapsedTimer clock;
    clock.start();

    // Wait for a network, boundedly.
    if (isOffline(url)) {
        // The shorter bound wins: with a total of 10 s and an offline wait of 60 s, the request
        // gives up after 10 s.
        const auto limit =
            options.totalTimeout > 0ms ? std::min(offlineWait(), options.totalTimeout) : offlineWait();
        while (isOffline(url)) {
            // Tested before the sleep, so a limit of zero fails at once.
            if (clock.elapsed() >= limit.count()) {
                qCDebug(lcWeb).noquote() << "offline, giving up on" << logSafe(redacted(url));
                throw TransportError(TransportError::Code::notConnectedToInternet);
            }
            // Reachability is polled, so a returning network or a cancellation is noticed up to
            // about 100 ms late. A shorter limit shortens the sleep too.
            co_await QCoro::sleepFor(std::min<std::chrono::milliseconds>(100ms, limit));
            cancel.throwIfCancelled();
        }
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, options.cache);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    const bool authorized = carriesAuthorization(headers);
    // Under this policy Qt holds each redirect until the reply is told redirectAllowed(). The
    // origin passed to exchange() below is set for exactly these requests.
    if (authorized)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::UserVerifiedRedirectPolicy);

    QNetworkReply* reply = options.method == "GET" && options.body.isEmpty()
                               ? manager->get(request)
                               : manager->sendCustomRequest(request, options.method, options.body);
    HttpSupport::Limits limits{options.idleTimeout, 0ms};
    // What the offline wait used is taken off: 60 s with 12 s spent leaves 48 s. The floor of 1 ms
    // matters because 0 would mean no limit, just when the time has run out.
    if (options.totalTimeout > 0ms)
        limits.total = std::max(options.totalTimeout - std::chrono::milliseconds(clock.elapsed()), 1ms);
    // Arguments are made before the co_await: GCC 12 mishandles temporaries inside one.
    std::optional<QUrl> origin;
    if (authorized) origin = url;
    Reply result = co_await HttpSupport::exchange(reply, limits, std::move(origin), std::move(cancel));
    co_return result;
}

QCoro::Task<QByteArray> Web::jsonBody(QUrl url, Headers headers, CancelToken cancel) {
    Options options;
    options.totalTimeout = 60s;
    const Reply reply = co_await load(std::move(url), std::move(headers), options, cancel);
    // Any 2xx passes, so a 204 hands its empty body to the decoder, while a 304 throws.
    if (reply.status != 0 && (reply.status < 200 || reply.status > 299))
        throw MetadataError::badResponse(reply.status);
    co_return reply.body;
}

QCoro::Task<> Web::runOffMainThread(std::function<void()> work) {
    // QPromise is move-only; sharing it lets the closure be copied. The closure also keeps both
    // objects alive on the worker by itself.
    auto promise = std::make_shared<QPromise<void>>();
    auto error = std::make_shared<std::exception_ptr>();
    QFuture<void> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, error, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            *error = std::current_exception();
        }
        // Reached with or without an exception; otherwise the caller would wait forever. `error`
        // is written before this and read only after the future has finished, so it needs no lock.
        promise->finish();
    });
    co_await whenFinished(future);
    if (*error) std::rethrow_exception(*error);
}

QString Web::stripHTML(const QString& html) {
    static const IcuRegex tag(QStringLiteral("<[^>]+>"));
    QString text = tag.replaceAll(html, QString());
    // The order shows in the result: "&amp;quot;" first becomes "&quot;" and then a plain
    // quotation mark.
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    // White space and line breaks: the Unicode space separators, line and paragraph separators,
    // tab, line feed to carriage return and next line, which is what trimmed() removes.
    return text.trimmed();
}

std::optional<QDateTime> Web::isoDay(const QString& text) {
    // One formatter per thread: ICU formatters are not safe to share while parsing.
    thread_local std::unique_ptr<icu::SimpleDateFormat> format = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto f = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(u"yyyy-MM-dd"),
                                                         icu::Locale("en_US_POSIX"), status);
        // A failed set-up leaves a null formatter for the life of the thread, and isoDay() then
        // returns nothing for every text.
        if (U_FAILURE(status)) return std::unique_ptr<icu::SimpleDateFormat>();
        f->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
        // Strict parsing refuses "2024-02-30" instead of rolling it over into March.
        f->setLenient(false);
        return f;
    }();
    if (!format || text.isEmpty()) return std::nullopt;
    const icu::UnicodeString source(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
    icu::ParsePosition position(0);
    const UDate date = format->parse(source, position);
    // parse() reports failure through the position. The second test refuses trailing text:
    // "2024-05-01T10:00" stops at index 10 of 16.
    if (position.getErrorIndex() >= 0 || position.getIndex() != source.length()) return std::nullopt;
    // UDate counts milliseconds since 1970 as a double, so "1970-01-02" gives 86400000.
    return QDateTime::fromMSecsSinceEpoch(qint64(date), Qt::UTC);
}
