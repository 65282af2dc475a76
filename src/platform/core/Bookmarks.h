#pragma once

#include <QByteArray>
#include <QUrl>

#include <optional>

// Folder bookmarks. On Linux a bookmark is the folder's absolute path as UTF-8 bytes; it resolves
// while that folder exists. A path never goes stale, and there is no security scope to open or
// close, so the scope flags change nothing and access always succeeds.
namespace Bookmarks {

// The bookmark of a local folder that exists; nothing for any other URL.
std::optional<QByteArray> create(const QUrl& folder, bool securityScope);

struct Resolved {
    QUrl url;
    bool stale = false;
};

// The folder a bookmark names, as a local-file URL (no trailing slash); nothing when the data is
// not an absolute UTF-8 path or the folder is gone.
std::optional<Resolved> resolve(const QByteArray& data, bool securityScope);

bool startAccessing(const QUrl& url);
void stopAccessing(const QUrl& url);

} // namespace Bookmarks
