#include "updates/Updater.h"

#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QStringList>

// check() and download() never fail; a task that throws regardless is named here.
VANTILE_LOCAL_LOG(lcUpdates, "updates")

namespace {

// A version component: its numeric characters read as a decimal number, 0 when they do not
// make one (none, a digit of another script, a fraction, too large).
qint64 componentValue(const QString& piece) {
    QString digits;
    const QList<uint> codePoints = piece.toUcs4();
    for (const uint c : codePoints) {
        if (!QChar::isDigit(char32_t(c)) && QChar::category(char32_t(c)) != QChar::Number_Letter &&
            QChar::category(char32_t(c)) != QChar::Number_Other)
            continue;
        if (c < '0' || c > '9') return 0;
        digits.append(QChar(char16_t(c)));
    }
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, 10);
    return ok ? value : 0;
}

QList<qint64> components(const QString& version) {
    QList<qint64> values;
    for (const QString& piece : version.split(QLatin1Char('.'), Qt::SkipEmptyParts))
        values.append(componentValue(piece));
    return values;
}

} // namespace

Updater::Updater(QObject* parent) : QObject(parent) {}

bool Updater::checksAutomatically() const {
    const QVariant value = UserDefaults::standard().value(DefaultsKeys::checksForUpdates);
    return value.typeId() == QMetaType::Bool ? value.toBool() : true;
}

void Updater::noteLaunch() {
    UserDefaults& defaults = UserDefaults::standard();
    const QVariant stored = defaults.value(DefaultsKeys::lastLaunchedVersion);
    const QString current = currentVersion();
    if (stored.typeId() == QMetaType::QString) {
        const QString previous = stored.toString();
        if (previous != current && isNewer(current, previous)) setJustUpdatedFrom(previous);
    }
    defaults.set(DefaultsKeys::lastLaunchedVersion, current);
}

QCoro::Task<> Updater::check(bool manual) {
    (void)manual;
    co_return;
}

QCoro::Task<> Updater::download(Release release) {
    (void)release;
    co_return;
}

QString Updater::currentVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("0") : version;
}

bool Updater::isNewer(const QString& a, const QString& b) {
    const QList<qint64> first = components(a);
    const QList<qint64> second = components(b);
    const qsizetype length = std::max(first.size(), second.size());
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 x = i < first.size() ? first[i] : 0;
        const qint64 y = i < second.size() ? second[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

void Updater::checkNow() {
    startDetached(check(true), lcUpdates());
}

void Updater::downloadOffered() {
    if (m_state.kind == Kind::Available && m_state.release)
        startDetached(download(*m_state.release), lcUpdates());
}

void Updater::skipOffered() {}

void Updater::dismiss() {
    setState(State::idle(), true);
}

void Updater::dismissJustUpdated() {
    setJustUpdatedFrom(std::nullopt);
}

void Updater::setState(const State& state, bool animated) {
    if (state == m_state) return;
    m_state = state;
    m_stateChangeAnimated = animated;
    Q_EMIT stateChanged();
}

void Updater::setJustUpdatedFrom(const std::optional<QString>& version) {
    if (version == m_justUpdatedFrom) return;
    m_justUpdatedFrom = version;
    Q_EMIT justUpdatedFromChanged();
}
