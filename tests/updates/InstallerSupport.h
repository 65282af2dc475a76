/*
 * Makes release archives and signatures for tests and reads back what lies on disk. A test builds
 * a list of Entry values, by hand or with the small makers and tree(), writes it with
 * writeArchive(), hashes the file with sha256Hex() and signs with a SigningKey. listing() and
 * modeOf() then describe a folder tree without following links, so the links themselves can be
 * checked.
 */
#pragma once

// Release archives and signing keys made at test time: zstd-compressed tar archives written with
// libarchive, Ed25519 keys and signatures made with OpenSSL.

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>

namespace installer_test {

// One member of an archive. Data is written only for a File, and the target is used only for a
// Link or HardLink.
struct Entry {
    enum class Type { File, Folder, Link, HardLink, Fifo };
    QString path;
    Type type = Type::File;
    QByteArray data;
    int mode = 0644;
    // The target of a link or a hard link.
    QString target;
};

inline Entry file(const QString& path, const QByteArray& data = "data", int mode = 0644) {
    return {path, Entry::Type::File, data, mode, {}};
}
inline Entry folder(const QString& path, int mode = 0755) {
    return {path, Entry::Type::Folder, {}, mode, {}};
}
inline Entry linkEntry(const QString& path, const QString& target) {
    return {path, Entry::Type::Link, {}, 0777, target};
}

// An install tree's entries under `top`, holding `version` in its marker.
inline QList<Entry> tree(const QString& top, const QString& version = QStringLiteral("1.1")) {
    // writeArchive() keeps the list's order, so each folder stands before what it contains.
    return {folder(top),
            file(top + "/.vantile-tree", version.toUtf8()),
            folder(top + "/bin"),
            file(top + "/bin/vantile-app", "#!/bin/sh\n", 0755),
            file(top + "/bin/vantile", "cli", 0755),
            file(top + "/bin/vantile-relaunch", "helper", 0755)};
}

inline void writeArchive(const QString& path, const QList<Entry>& entries) {
    // The deleter also frees the writer when one of the errors below throws.
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), &archive_write_free);
    archive_write_set_format_pax_restricted(writer.get());
    archive_write_add_filter_zstd(writer.get());
    // Format and filter have to be set before the archive is opened.
    if (archive_write_open_filename(writer.get(), QFile::encodeName(path).constData()) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(writer.get()));
    for (const Entry& item : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            &archive_entry_free);
        const QByteArray name = item.path.toUtf8();
        const QByteArray target = item.target.toUtf8();
        archive_entry_set_pathname(entry.get(), name.constData());
        archive_entry_set_perm(entry.get(), mode_t(item.mode));
        switch (item.type) {
        case Entry::Type::File:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            // The size goes into the header ahead of the data, and libarchive takes no more bytes
            // than it announces.
            archive_entry_set_size(entry.get(), item.data.size());
            break;
        case Entry::Type::Folder:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            break;
        case Entry::Type::Link:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), target.constData());
            break;
        case Entry::Type::HardLink:
            // A hard link is a regular file entry that names its target and carries no data of its
            // own.
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_hardlink(entry.get(), target.constData());
            break;
        case Entry::Type::Fifo:
            archive_entry_set_filetype(entry.get(), AE_IFIFO);
            break;
        }
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK)
            throw std::runtime_error(archive_error_string(writer.get()));
        if (item.type == Entry::Type::File && !item.data.isEmpty())
            archive_write_data(writer.get(), item.data.constData(), size_t(item.data.size()));
    }
    // Writes the end of the archive and flushes the compressor, so the file is complete when the
    // function returns.
    archive_write_close(writer.get());
}

inline QByteArray sha256Hex(const QString& path) {
    QFile file(path);
    // An unreadable file gives an empty result, which no real hash can equal, as those have 64 hex
    // digits.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// An Ed25519 key pair made for the test.
class SigningKey {
public:
    // Each object has a key of its own, so a signature from one does not verify against another's
    // public key.
    SigningKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {
        if (!m_key) throw std::runtime_error("no Ed25519 key");
    }
    QByteArray publicKey() const {
        // A raw Ed25519 public key is always 32 bytes; size passes the room in and the length out.
        QByteArray raw(32, '\0');
        size_t size = 32;
        EVP_PKEY_get_raw_public_key(m_key.get(), reinterpret_cast<unsigned char*>(raw.data()), &size);
        return raw;
    }
    // The standard Base64 of the signature over `message`.
    QString sign(const QByteArray& message) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        // No digest is named, because Ed25519 does its own hashing and takes the whole message in
        // one call.
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get());
        // An Ed25519 signature is 64 bytes, which makes 88 characters of Base64.
        QByteArray signature(64, '\0');
        size_t size = 64;
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()));
        return QString::fromLatin1(signature.toBase64());
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};

// Every path under `root`, relative, sorted, folders ending in "/".
inline QStringList listing(const QString& root) {
    QStringList paths;
    const QDir base(root);
    // A std::function, so that the lambda can call itself for subfolders.
    std::function<void(const QString&)> walk = [&](const QString& folder) {
        const QDir dir(folder);
        for (const QFileInfo& info : dir.entryInfoList(
                 QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
            // A link to a folder is listed like a file and not entered, so the walk cannot leave
            // the root or run in circles.
            if (info.isDir() && !info.isSymLink()) {
                // A folder is listed just before its contents, so the sorting holds within each
                // folder: "bin/" and then "bin/vantile".
                paths.append(base.relativeFilePath(info.filePath()) + QLatin1Char('/'));
                walk(info.filePath());
            } else {
                paths.append(base.relativeFilePath(info.filePath()));
            }
        }
    };
    walk(root);
    return paths;
}

inline int modeOf(const QString& path) {
    struct stat info {};
    // lstat() looks at a link itself, not its target. A path that cannot be read gives -1, which
    // no mode can equal.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    // Drops the file type but keeps the set-user-ID, set-group-ID and sticky bits with the
    // permissions.
    return int(info.st_mode & 07777);
}

} // namespace installer_test
