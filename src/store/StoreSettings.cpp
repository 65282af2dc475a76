// The settings the store reads from the user defaults on every use, and their writes.

#include "platform/core/UserDefaults.h"
#include "store/StoreInternal.h"

namespace {

UserDefaults& defaults() {
    return UserDefaults::standard();
}

} // namespace

// One value that is not text rejects the whole dictionary: {"a": "x", "b": 3} gives nothing, not
// just "a". An empty dictionary is valid and gives an empty hash, so callers can tell it from a
// value of the wrong type.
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

// As strict as readStringMap(), but a bad value and an empty dictionary look the same to the
// caller. With {"a": [1.5], "b": ["x"]} the result is empty and "a" is lost too.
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
    return defaults().get(DefaultsKeys::offlineFolders);
}

void LibraryStore::setOfflineFolders(const QStringList& folders) {
    defaults().set(DefaultsKeys::offlineFolders, folders);
    // The folders are stored first, since offlineFolders() reads the defaults afresh: whatever
    // reacts to the new revision or the indexing that follows then sees the new list. The setters
    // below keep the same order of write, then revision.
    setConfigurationRevision(m_configurationRevision + 1);
    indexLocalCopies();
}

bool LibraryStore::preferLocalCopies() const {
    return defaults().get(DefaultsKeys::preferLocalCopies);
}

void LibraryStore::setPreferLocalCopies(bool on) {
    defaults().set(DefaultsKeys::preferLocalCopies, on);
    setConfigurationRevision(m_configurationRevision + 1);
}

bool LibraryStore::usesTitleLogos() const {
    return defaults().get(DefaultsKeys::usesTitleLogos);
}

void LibraryStore::setUsesTitleLogos(bool on) {
    defaults().set(DefaultsKeys::usesTitleLogos, on);
    // Logos have a revision of their own, so this switch leaves the configuration revision alone,
    // and with it the poster addresses that the card models announce again when that one changes.
    setLogoRevision(m_logoRevision + 1);
}

bool LibraryStore::autoplayNext() const {
    return defaults().get(DefaultsKeys::autoplayNext);
}

void LibraryStore::setAutoplayNext(bool on) {
    defaults().set(DefaultsKeys::autoplayNext, on);
    setConfigurationRevision(m_configurationRevision + 1);
}

bool LibraryStore::rewindCaptions() const {
    return defaults().get(DefaultsKeys::rewindCaptions);
}

void LibraryStore::setRewindCaptions(bool on) {
    defaults().set(DefaultsKeys::rewindCaptions, on);
    setConfigurationRevision(m_configurationRevision + 1);
}

bool LibraryStore::autoMarkWatched() const {
    return defaults().get(DefaultsKeys::autoMarkWatched);
}

void LibraryStore::setAutoMarkWatched(bool on) {
    defaults().set(DefaultsKeys::autoMarkWatched, on);
    setConfigurationRevision(m_configurationRevision + 1);
}

bool LibraryStore::playInApp() const {
    return defaults().get(DefaultsKeys::playInApp);
}

void LibraryStore::setPlayInApp(bool on) {
    defaults().set(DefaultsKeys::playInApp, on);
    setConfigurationRevision(m_configurationRevision + 1);
}

bool LibraryStore::alwaysExternal() const {
    return defaults().get(DefaultsKeys::alwaysExternal);
}

void LibraryStore::setAlwaysExternal(bool on) {
    defaults().set(DefaultsKeys::alwaysExternal, on);
    setConfigurationRevision(m_configurationRevision + 1);
}
bool LibraryStore::playFullScreen() const {
    return defaults().get(DefaultsKeys::playFullScreen);
}
bool LibraryStore::demoMode() const {
    return defaults().get(DefaultsKeys::demoMode);
}

QString LibraryStore::plexBaseURL() const {
    return defaults().get(DefaultsKeys::plexBaseURL);
}

void LibraryStore::setPlexBaseURL(const QString& address) {
    defaults().set(DefaultsKeys::plexBaseURL, address);
    // The card models read poster addresses again on configurationRevisionChanged, so the new
    // address must be stored before the revision goes up.
    setConfigurationRevision(m_configurationRevision + 1);
}

QHash<QString, QString> LibraryStore::manualMatches() const {
    // Read as a raw value and checked here, because a dictionary in the defaults may hold
    // anything. A missing or malformed one counts as no matches, and a single entry that is not
    // text discards the others as well.
    return readStringMap(defaults().value(DefaultsKeys::manualMatches)).value_or(QHash<QString, QString>());
}

QStringList LibraryStore::showPins() const {
    return defaults().get(DefaultsKeys::showPins);
}
