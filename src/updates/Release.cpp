/*
 * Turns a JSON body into a Release, reading the last three fields through the optional reader.
 */
#include "net/JsonPayload.h"
#include "updates/Updater.h"

Updater::Release Updater::Release::fromJson(const QByteArray& body) {
    return payload::parse(body, [](const payload::Value& root) {
        const payload::Object o = root.object();
        Release release;
        release.version = o.string("version");
        release.build = o.integer("build");
        release.notes = o.string("notes");
        const payload::Value url = o.required("url");
        const QString text = url.string();
        release.url = QUrl(text, QUrl::StrictMode);
        // StrictMode yields an invalid URL instead of mending bad text, and an address without a
        // scheme, such as "files/app.zip", is relative; both end in a DecodingError that carries
        // the value's path.
        if (!release.url.isValid() || release.url.isRelative())
            throw DecodingError(DecodingError::Kind::dataCorrupted,
                                url.path() + QStringLiteral(": not a URL"));
        release.minimumSystemVersion = o.optString("minimumSystemVersion");
        release.publishedAt = o.optString("publishedAt");
        release.signature = o.optString("signature");
        return release;
    });
}
