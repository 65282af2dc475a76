// The settings the store reads from the user defaults on every use, and their writes.

#include "platform/core/UserDefaults.h"
#include "store/StoreInternal.h"

namespace {

UserDefaults& defaults() { return UserDefaults::standard(); }

// An array whose every element is text; nothing otherwise.
std::optional<QStringList> readStringList(const QVariant& value) {
    if (value.typeId() != QMetaType::QVariantList) return std::nullopt;
    QStringList out;
    for (const QVariant& item : value.toList()) {
        if (item.typeId() != QMetaType::QString) return std::nullopt;
        out.append(item.toString());
    }
    return out;
}

} // namespace

std::optional<QHash<QString, QString>> readStringMap(const QVariant& value) {
    if (value.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap map = value.toMap();
    QHash<QString, QString> out;
    out.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it->typeId() != QMetaType::QString) return std::nullopt;
        out.insert(it.key(), it->toString());
    }
    return out;
}

QHash<QString, QList<double>> readNumberListMap(const QVariant& value) {
    if (value.typeId() != QMetaType::QVariantMap) return {};
    const QVariantMap map = value.toMap();
    QHash<QString, QList<double>> out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it->typeId() != QMetaType::QVariantList) return {};
        QList<double> numbers;
        for (const QVariant& n : it->toList()) {
            const int type = n.typeId();
            if (type != QMetaType::Double && type != QMetaType::LongLong) return {};
            numbers.append(n.toDouble());
        }
        out.insert(it.key(), numbers);
    }
    return out;
}

QStringList LibraryStore::offlineFolders() const {
    return readStringList(defaults().value(StoreKeys::offlineFolders)).value_or(QStringList());
}

void LibraryStore::setOfflineFolders(const QStringList& folders) {
    defaults().set(StoreKeys::offlineFolders, folders);
    setConfigurationRevision(m_configurationRevision + 1);
    indexLocalCopies();
}

bool LibraryStore::preferLocalCopies() const { return defaults().boolValue(StoreKeys::preferLocalCopies, false); }

void LibraryStore::setPreferLocalCopies(bool on) {
    defaults().set(StoreKeys::preferLocalCopies, on);
    setConfigurationRevision(m_configurationRevision + 1);
}

bool LibraryStore::usesTitleLogos() const { return defaults().boolValue(StoreKeys::usesTitleLogos, false); }

void LibraryStore::setUsesTitleLogos(bool on) {
    defaults().set(StoreKeys::usesTitleLogos, on);
    setLogoRevision(m_logoRevision + 1);
}

bool LibraryStore::autoplayNext() const { return defaults().boolValue(StoreKeys::autoplayNext, true); }

void LibraryStore::setAutoplayNext(bool on) {
    defaults().set(StoreKeys::autoplayNext, on);
    setConfigurationRevision(m_configurationRevision + 1);
}

bool LibraryStore::rewindCaptions() const { return defaults().boolValue(StoreKeys::rewindCaptions, true); }

void LibraryStore::setRewindCaptions(bool on) {
    defaults().set(StoreKeys::rewindCaptions, on);
    setConfigurationRevision(m_configurationRevision + 1);
}

bool LibraryStore::autoMarkWatched() const { return defaults().boolValue(StoreKeys::autoMarkWatched, true); }
bool LibraryStore::playInApp() const { return defaults().boolValue(StoreKeys::playInApp, true); }
bool LibraryStore::alwaysExternal() const { return defaults().boolValue(StoreKeys::alwaysExternal, false); }
bool LibraryStore::playFullScreen() const { return defaults().boolValue(StoreKeys::playFullScreen, true); }
bool LibraryStore::demoMode() const { return defaults().boolValue(StoreKeys::demoMode, false); }

QString LibraryStore::plexBaseURL() const { return defaults().string(StoreKeys::plexBaseURL); }

void LibraryStore::setPlexBaseURL(const QString& address) {
    defaults().set(StoreKeys::plexBaseURL, address);
    setConfigurationRevision(m_configurationRevision + 1);
}

QHash<QString, QString> LibraryStore::manualMatches() const {
    return readStringMap(defaults().value(StoreKeys::manualMatches)).value_or(QHash<QString, QString>());
}

QStringList LibraryStore::showPins() const {
    return readStringList(defaults().value(StoreKeys::showPins)).value_or(QStringList());
}
