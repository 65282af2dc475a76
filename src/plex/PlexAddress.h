#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// One name=value pair of a query, unencoded.
struct PlexQueryItem {
    QString name;
    QString value;

    bool operator==(const PlexQueryItem&) const = default;
};
using PlexQuery = QList<PlexQueryItem>;

// Plex addresses are built and edited as text, so the server sees exactly the encoding made
// here (QUrl would re-encode queries its own way and lower-case hosts).
class PlexAddress {
public:
    PlexAddress() = delete;

    // A query component: letters, digits and "-._~!$'()*,;:@/?" stay, every other byte of the
    // UTF-8 text is percent-encoded (so "&", "=", "+", "%" and the blank are).
    static QByteArray encodeQueryComponent(const QString& text);
    // The items as "name=value" joined with "&", in order.
    static QByteArray encodeQuery(const PlexQuery& query);
    // A path segment: letters, digits and "-._~!$&'()*+,;=:@" stay, the rest is encoded.
    static QByteArray encodePathSegment(const QString& text);

    // The address text as written, split. `valid` is false when it has no "scheme://".
    struct Parts {
        bool valid = false;
        QString scheme;
        QString authority; // user info, host and port as written
        QString host;      // as written: letter case and encoding kept; IPv6 with its brackets
        std::optional<int> port;
        QString path;
        std::optional<QString> query;
    };
    static Parts split(const QString& address);

    // `path` appended to the base address as path components: the path's "/" separate them,
    // a trailing "/" of the base gives no double slash, and none of the base's segments is
    // lost. A non-empty `query` replaces the base's query; the fragment is dropped.
    static QString appending(const QString& base, const QString& path, const PlexQuery& query = {});

    // The address with every query item of that (decoded) name removed; the other items are
    // kept byte for byte, and a query left empty loses its "?".
    static QString removingQueryItem(const QString& address, const QString& name);
    // The address with "name=value" added at the end of its query.
    static QString appendingQueryItem(const QString& address, const QString& name, const QString& value);

    // The text as an address, taken as already encoded.
    static QUrl toUrl(const QString& address);
};
