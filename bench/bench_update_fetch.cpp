// An update archive of 512 MiB fetched from a loopback server, written to a file in 1 MiB
// blocks and hashed as it is written, then its Ed25519 signature checked over the version and
// the hash (OpenSSL, as the installer does), set against a bare QNetworkReply loop on a thread of
// its own that reads the same reply and discards the bytes. Beside it, how far resident memory
// rises over one fetch.

#include "BenchSupport.h"
#include "updates/ArchiveFetch.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <openssl/evp.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

constexpr qint64 blockBytes = 1048576;
constexpr qint64 archiveBytes = 512 * blockBytes;

// Sends the archive, a 1 MiB pattern over and over, on a thread of its own, never holding
// more than a few blocks.
class PatternServer : public QObject {
public:
    explicit PatternServer(QByteArray pattern) : m_pattern(std::move(pattern)), m_server(this) {}

    quint16 start() {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                auto sent = std::make_shared<qint64>(-1);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, sent] {
                    socket->readAll();
                    if (*sent >= 0) return;
                    socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(archiveBytes) + "\r\n\r\n");
                    *sent = 0;
                    fill(socket, *sent);
                });
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket, sent] {
                    if (*sent >= 0) fill(socket, *sent);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return m_server.serverPort();
    }

private:
    void fill(QTcpSocket* socket, qint64& sent) {
        while (sent < archiveBytes && socket->bytesToWrite() < 4 * blockBytes) {
            socket->write(m_pattern);
            sent += blockBytes;
        }
        if (sent >= archiveBytes && socket->bytesToWrite() == 0) socket->disconnectFromHost();
    }

    QByteArray m_pattern;
    QTcpServer m_server;
};

struct Fixture {
    QByteArray pattern;
    QByteArray sha256Hex;
    QThread serverThread;
    PatternServer* server = nullptr;
    QUrl url;
    QTemporaryDir dir;
    EVP_PKEY* publicKey = nullptr;
    QByteArray signature;

    Fixture() {
        pattern.resize(blockBytes);
        QRandomGenerator generator(11);
        for (qint64 i = 0; i < blockBytes; ++i)
            pattern[i] = char(generator.generate() & 0xff);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (qint64 i = 0; i < archiveBytes / blockBytes; ++i)
            hash.addData(pattern);
        sha256Hex = hash.result().toHex();

        server = new PatternServer(pattern);
        server->moveToThread(&serverThread);
        serverThread.start();
        quint16 port = 0;
        QMetaObject::invokeMethod(
            server, [this, &port] { port = server->start(); }, Qt::BlockingQueuedConnection);
        url = QUrl(QStringLiteral("http://127.0.0.1:%1/Vantile-1.1.tar.zst").arg(port));

        // A key made for the run; the release signed with it.
        EVP_PKEY* pair = nullptr;
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &pair);
        EVP_PKEY_CTX_free(context);
        unsigned char raw[32];
        size_t rawLength = sizeof raw;
        EVP_PKEY_get_raw_public_key(pair, raw, &rawLength);
        publicKey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw, rawLength);
        const QByteArray text = signedText(sha256Hex);
        signature.resize(64);
        size_t length = 64;
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        EVP_DigestSignInit(md, nullptr, nullptr, nullptr, pair);
        EVP_DigestSign(md, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(text.constData()), size_t(text.size()));
        EVP_MD_CTX_free(md);
        EVP_PKEY_free(pair);
    }
    ~Fixture() {
        QMetaObject::invokeMethod(
            server, [this] { delete server; }, Qt::BlockingQueuedConnection);
        serverThread.quit();
        serverThread.wait();
        EVP_PKEY_free(publicKey);
    }

    static QByteArray signedText(const QByteArray& hex) { return "vantile-release\n1.1\n" + hex + "\n"; }

    bool verify(const QByteArray& hex) const {
        const QByteArray text = signedText(hex);
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        const bool ok = EVP_DigestVerifyInit(md, nullptr, nullptr, nullptr, publicKey) == 1 &&
                        EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(signature.constData()),
                                         size_t(signature.size()),
                                         reinterpret_cast<const unsigned char*>(text.constData()),
                                         size_t(text.size())) == 1;
        EVP_MD_CTX_free(md);
        return ok;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// One fetch as the updater makes it, then the signature check; false when either failed.
bool fetchAndVerify() {
    Fixture& f = fixture();
    const QString path = f.dir.filePath(QStringLiteral("Vantile-1.1.tar.zst"));
    QFile::remove(path);
    std::optional<ArchiveFetch::Result> result;
    QEventLoop loop;
    ArchiveFetch fetch(f.url, path);
    auto task = [&]() -> QCoro::Task<> {
        try {
            result = co_await fetch.run(&loop, [](double) {});
        } catch (...) {
        }
        loop.quit();
    }();
    loop.exec();
    const bool ok = result && result->bytes == archiveBytes && result->sha256Hex == f.sha256Hex &&
                    f.verify(result->sha256Hex);
    QFile::remove(path);
    return ok;
}

// The reference: the same reply read on a thread of its own, the bytes dropped.
bool bareRead() {
    qint64 total = 0;
    bool ok = false;
    std::unique_ptr<QThread> thread(QThread::create([&total, &ok] {
        QNetworkAccessManager manager;
        QNetworkRequest request(fixture().url);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        reply->setReadBufferSize(blockBytes);
        QByteArray scratch(blockBytes, Qt::Uninitialized);
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
            while (reply->bytesAvailable() > 0) {
                const qint64 n = reply->read(scratch.data(), blockBytes);
                if (n <= 0) break;
                total += n;
            }
        });
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) loop.exec();
        total += reply->readAll().size();
        ok = reply->error() == QNetworkReply::NoError;
    }));
    thread->start();
    thread->wait();
    return ok && total == archiveBytes;
}

void BM_FetchHashVerify(benchmark::State& state) {
    for (auto _ : state)
        if (!fetchAndVerify()) state.SkipWithError("the fetch failed or did not verify");
    state.SetBytesProcessed(state.iterations() * archiveBytes);
}

void BM_BareReply(benchmark::State& state) {
    for (auto _ : state)
        if (!bareRead()) state.SkipWithError("the bare read failed");
    state.SetBytesProcessed(state.iterations() * archiveBytes);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    fixture();
    benchmark::RegisterBenchmark("update/fetch-hash-verify-512MiB", BM_FetchHashVerify)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("update/bare-reply-512MiB", BM_BareReply)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    // The fetch hashes and writes beside the transfer, on two more threads: on a busy machine they
    // wait for a processor, so the run says how busy it was.
    double load[1] = {-1};
    getloadavg(load, 1);
    char line[160];
    std::snprintf(line, sizeof line,
                  "load average at the start: %.1f on %d processors; the archive is written to %s", load[0],
                  QThread::idealThreadCount(), qPrintable(QDir::tempPath()));
    const int code = runBenchmarks(
        argc, argv, {{"update/fetch-hash-verify-512MiB", "update/bare-reply-512MiB", 1.3}}, {line}, [] {
            bool ok = true;
            const double growth = peakMemoryGrowthMiB([&ok] { ok = fetchAndVerify(); });
            std::optional<double> value;
            if (ok && growth >= 0) value = growth;
            return std::vector<BenchMeasure>{
                {"peak resident memory growth over one 512 MiB fetch", value, "MiB", "", {}, 0, {}, 8.0},
            };
        });
    return code;
}
