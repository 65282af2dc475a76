#include "platform/core/Logging.h"
#include "store/LibraryStore.h"
#include "store/StoreInternal.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

VANTILE_LOCAL_LOG(lcUrl, "url")

namespace {

const QString schemePrefix = QStringLiteral("vantile:");

// The host as written (QUrl lower-cases it): what lies between "//" and the path, query or
// fragment, without user and port.
QString rawHost(const QString& url) {
    QString rest = url.mid(schemePrefix.size());
    if (!rest.startsWith(QLatin1String("//"))) return QString();
    rest = rest.mid(2);
    const qsizetype end = rest.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    QString authority = end < 0 ? rest : rest.left(end);
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) authority = authority.mid(at + 1);
    if (const qsizetype colon = authority.indexOf(QLatin1Char(':')); colon >= 0) authority = authority.left(colon);
    return authority;
}

// The first item of that exact name; a "+" stays a plus sign.
std::optional<QString> item(const QUrlQuery& query, const QString& name) {
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
        if (key == name) return value;
    return std::nullopt;
}

} // namespace

void LibraryStore::handle(const QString& url) {
    if (!url.startsWith(schemePrefix)) return;
    const QUrl parsed(url, QUrl::TolerantMode);
    const QUrlQuery query(parsed.hasQuery() ? parsed.query(QUrl::FullyEncoded) : QString());
    const QString host = rawHost(url);
    const std::optional<QString> id = item(query, QStringLiteral("id"));
    const std::optional<MediaEntry> found = entry(id);
    qCInfo(lcUrl()).noquote() << QStringLiteral("vantile:// %1 id=%2 found=%3")
                                     .arg(host.isEmpty() ? QStringLiteral("-") : host,
                                          id.value_or(QStringLiteral("-")), found ? QStringLiteral("1") : QStringLiteral("0"));
    if (host == QLatin1String("open")) {
        if (!found) return;
        const AnimatedChange change(*this, Animation::Smooth);
        setShowingWishlist(false);
        setBrowseFilter(std::nullopt);
        setSelectedEntryID(found->id);
    } else if (host == QLatin1String("search")) {
        const AnimatedChange change(*this, Animation::Smooth);
        setSelectedEntryID(std::nullopt);
        setSearchText(item(query, QStringLiteral("q")).value_or(QString()));
    }
}
