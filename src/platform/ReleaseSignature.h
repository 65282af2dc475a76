#pragma once

#include <QByteArray>
#include <QString>

// The Ed25519 check of a release archive's signature (OpenSSL 3).
namespace ReleaseSignature {

// The text a release is signed over: "vantile-release\n" + version + "\n" + the archive's SHA-256
// in lower-case hex + "\n", as UTF-8.
QByteArray signedText(const QString& version, const QByteArray& sha256Hex);

// True only when `publicKey` is 32 bytes, `signatureBase64` is the standard Base64 of 64 bytes and
// the signature verifies over `message`.
bool verify(const QByteArray& publicKey, const QByteArray& message, const QString& signatureBase64);

} // namespace ReleaseSignature
