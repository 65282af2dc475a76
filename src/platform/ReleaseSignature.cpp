/*
 * Builds the bytes a release signature covers and checks an Ed25519 signature with OpenSSL.
 * verify() takes whatever message it is given, so the text from signedText() has to be passed in
 * unchanged. It checks sizes and encoding before it builds the key, and a failure at any step
 * gives false.
 */
#include "platform/ReleaseSignature.h"

#include <openssl/evp.h>

#include <memory>

namespace ReleaseSignature {

QByteArray signedText(const QString& version, const QByteArray& sha256Hex) {
    return QByteArrayLiteral("vantile-release\n") + version.toUtf8() + '\n' + sha256Hex.toLower() + '\n';
}

bool verify(const QByteArray& publicKey, const QByteArray& message, const QString& signatureBase64) {
    if (publicKey.size() != 32) return false;
    const QByteArray text = signatureBase64.toLatin1();
    if (signatureBase64.size() != text.size()) return false;
    // Without the abort flag Qt's decoder would skip invalid characters instead of failing.
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::Base64Encoding |
                                                                  QByteArray::AbortOnBase64DecodingErrors);
    // 64 bytes are exactly 88 characters with their padding; anything else is not a signature.
    if (!decoded || decoded.decoded.size() != 64 || text.size() != 88) return false;
    const QByteArray& signature = decoded.decoded;

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                    size_t(publicKey.size())),
        &EVP_PKEY_free);
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context) return false;
    // Ed25519 does its own hashing, so no digest is named, and the whole message goes in by one
    // call.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // Only 1 means a match; 0 (mismatch) and negative values (errors) both end as false.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            size_t(message.size())) == 1;
}

} // namespace ReleaseSignature
