// Mutated user-defaults files: nothing may crash, and every value a store reads from a file must
// be stored again and read back from the file written, of the same type and value.

#include "FuzzSupport.h"

#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>

namespace {

constexpr uint64_t kSeed = 0x5eed'0002;
constexpr int kMutationsPerSeed = 4000;

void feed(const QByteArray& input, const QString& folder, fuzz::Tally& tally) {
    tally.input();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString in = folder + QStringLiteral("/in.json");
    const QString out = folder + QStringLiteral("/out.json");
    {
        QFile file(in);
        if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size()) return;
    }
    // The keys the file names; the store reads all of them or none.
    const QStringList keys = QJsonDocument::fromJson(input).object().keys();
    UserDefaults read(in);
    QVariantMap values;
    for (const QString& key : keys) {
        const QVariant v = read.value(key);
        if (v.isValid()) values.insert(key, v);
    }
    if (values.isEmpty()) return;
    tally.decoded();
    if (values.size() != keys.size()) {
        tally.fail("some keys of a file that reads are missing", input);
        return;
    }
    {
        UserDefaults written(out);
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            written.set(it.key(), it.value());
            if (!UserDefaults::sameValue(written.value(it.key()), it.value())) {
                tally.fail(
                    ("a value read from the file is not stored again: " + it.key()).toUtf8().constData(),
                    input);
                return;
            }
        }
    }
    UserDefaults reread(out);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!UserDefaults::sameValue(reread.value(it.key()), it.value())) {
            QFile file(out);
            file.open(QIODevice::ReadOnly);
            tally.fail(
                ("reads back as another value: " + it.key() + " in " + QString::fromUtf8(file.readAll()))
                    .toUtf8()
                    .constData(),
                input);
            return;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Refused values and unreadable files are logged; here they are expected by the thousand.
    QLoggingCategory::setFilterRules(QStringLiteral("com.morvane.vantile.*=false"));
    // Memory-backed where there is such a folder: every stored value is a synced write.
    QTemporaryDir scratch(QDir(QStringLiteral("/dev/shm")).exists()
                              ? QStringLiteral("/dev/shm/fuzz_defaults-XXXXXX")
                              : QDir::tempPath() + QStringLiteral("/fuzz_defaults-XXXXXX"));
    fuzz::Tally tally("fuzz_defaults");
    const auto seeds = fuzz::seeds(QStringLiteral("defaults"));
    QList<QByteArray> corpus;
    for (const auto& [name, bytes] : seeds)
        corpus.append(bytes);
    fuzz::Mutator mutator(kSeed);
    const QString folder = scratch.path() + QStringLiteral("/run");
    for (const QByteArray& seed : corpus) {
        feed(seed, folder, tally);
        for (int i = 0; i < kMutationsPerSeed; ++i)
            feed(mutator.mutate(seed, corpus), folder, tally);
    }
    return tally.finish();
}
