// "vantile://" URLs, read from their raw text: QUrl would lower-case the scheme and the host.

#include "platform/core/Logging.h"
#include "store/StoreInternal.h"

#include <QRegularExpression>

#include <cctype>

namespace {

// An item without "=" has no value, while "id=" has an empty one; value() passes that difference
// on to its callers.
struct RawURL {
    std::optional<QString> host;                             // as written, percent-encoding kept
    QList<std::pair<QString, std::optional<QString>>> items; // decoded, in order
};

// The escapes become bytes first and the bytes are then read as UTF-8, so "%C3%A9" comes out as
// one "é".
QString decoded(const QString& text) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

// Text after "scheme:"; the host from the authority (no user, no port), the query's items split
// at "&" and "=", a "+" kept as a plus sign.
RawURL readRaw(const QString& rest, bool splittable) {
    RawURL url;
    QString body = rest;
    // The fragment goes first, so a "?" inside it is not taken for the start of the query.
    if (const qsizetype hash = body.indexOf(QLatin1Char('#')); hash >= 0) body.truncate(hash);
    QString query;
    bool hasQuery = false;
    if (const qsizetype q = body.indexOf(QLatin1Char('?')); q >= 0) {
        query = body.mid(q + 1);
        hasQuery = true;
        body.truncate(q);
    }
    if (body.startsWith(QLatin1String("//"))) {
        // For "//user@play:80/x" the authority is "user@play:80"; dropping the user and then the
        // port leaves "play".
        QString authority = body.mid(2);
        if (const qsizetype slash = authority.indexOf(QLatin1Char('/')); slash >= 0)
            authority.truncate(slash);
        if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0)
            authority = authority.mid(at + 1);
        // A host in brackets is an IPv6 address, whose own colons must not be read as the start of
        // a port.
        if (!authority.startsWith(QLatin1Char('['))) {
            if (const qsizetype colon = authority.indexOf(QLatin1Char(':')); colon >= 0)
                authority.truncate(colon);
        }
        if (!authority.isEmpty()) url.host = authority;
    }
    // Text that splittable() turned down still yields its host but no items, so handle() finds no
    // id in it.
    if (!hasQuery || !splittable) return url;
    // Splitting comes before decoding, so an escaped separator stays part of its value:
    // "q=a%26b=c" gives "q" the value "a&b=c".
    for (const QString& item : query.split(QLatin1Char('&'))) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0)
            url.items.append({decoded(item), std::nullopt});
        else
            url.items.append({decoded(item.left(eq)), decoded(item.mid(eq + 1))});
    }
    return url;
}

// Whether the text is a URL's characters only: no spaces or controls, every "%" starting an escape.
bool splittable(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == QLatin1Char('"') || c == QLatin1Char('<') ||
            c == QLatin1Char('>') || c == QLatin1Char('\\') || c == QLatin1Char('^') ||
            c == QLatin1Char('`') || c == QLatin1Char('{') || c == QLatin1Char('|') || c == QLatin1Char('}'))
            return false;
        if (c == QLatin1Char('%')) {
            if (i + 2 >= text.size() || !isxdigit(text[i + 1].toLatin1()) ||
                !isxdigit(text[i + 2].toLatin1()))
                return false;
        }
    }
    return true;
}

// The first item of that name decides, even when it carries no value; later ones are not looked
// at.
std::optional<QString> value(const RawURL& url, const QString& name) {
    for (const auto& [n, v] : url.items)
        if (n == name) return v;
    return std::nullopt;
}

std::optional<qint64> integer(const std::optional<QString>& text) {
    // toLongLong alone would also accept blanks around the number.
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (!text || !digits.match(*text).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 n = text->toLongLong(&ok);
    // Digits beyond the 64-bit range end here: "99999999999999999999" counts as no number.
    if (!ok) return std::nullopt;
    return n;
}

} // namespace

const QLoggingCategory& LibraryStore::urlLog() {
    static const QLoggingCategory category("com.morvane.vantile.url");
    return category;
}

void LibraryStore::handle(const QString& text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon <= 0 || text.left(colon) != QLatin1String("vantile")) return;
    const RawURL url = readRaw(text.mid(colon + 1), splittable(text));

    const std::optional<QString> id = value(url, QStringLiteral("id"));
    const std::optional<MediaEntry> title = id ? entry(*id) : std::nullopt;
    // Logged before a branch can return, so a link with an unknown id leaves a trace too.
    qCInfo(urlLog(), "vantile:// %s id=%s found=%d",
           qUtf8Printable(logSafe(url.host.value_or(QStringLiteral("-")))),
           qUtf8Printable(logSafe(id.value_or(QStringLiteral("-")))), title ? 1 : 0);

    const QString host = url.host.value_or(QString());
    if (host == QLatin1String("play")) {
        if (!title) return;
        const auto season = integer(value(url, QStringLiteral("season")));
        const auto episode = integer(value(url, QStringLiteral("episode")));
        // Both numbers are needed to name an episode; with "season=1" alone the title resumes
        // instead. Once both are there, an episode without a file ends the call and does not fall
        // back to resuming.
        if (season && episode) {
            if (const auto file = title->file(*season, *episode)) launch(*file, *title, season, episode);
            return;
        }
        resume(*title);
    } else if (host == QLatin1String("open")) {
        if (!title) return;
        AnimatedChange animated(*this, Animation::Smooth);
        setShowingWishlist(false);
        setBrowseFilter(std::nullopt);
        setSelectedEntryID(title->id);
    } else if (host == QLatin1String("search")) {
        AnimatedChange animated(*this, Animation::Smooth);
        setSelectedEntryID(std::nullopt);
        // A link without "q" empties the search text.
        setSearchText(value(url, QStringLiteral("q")).value_or(QString()));
    }
}
