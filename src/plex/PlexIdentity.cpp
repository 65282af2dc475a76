/*
 * Builds the version and device name, with a fallback for each missing source. For the device
 * name, the file's bytes go through prettyHostName(), which finds the assignment and hands its
 * value to unquoted(); the two-argument deviceName() then picks the first usable name. The
 * overloads with parameters depend on their arguments alone.
 */
#include "plex/PlexIdentity.h"

#include <QFile>
#include <QList>
#include <QSysInfo>

namespace {

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// One environment-file value: quotes removed, escapes resolved, unquoted blanks at the end
// dropped.
QString unquoted(const QString& raw) {
    QString out;
    // Blanks are appended as they come, but an unquoted one does not advance this mark. My PC
    // followed by two blanks gives 7 characters with the mark at 5, so the final truncate leaves
    // My PC; inside quotes all 7 stay.
    qsizetype keep = 0; // length of `out` that ends in quoted or escaped text
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == QLatin1Char('"')) {
            // A missing closing quote is no error: the rest of the value counts as quoted.
            for (++i; i < raw.size() && raw.at(i) != QLatin1Char('"'); ++i) {
                // An escaped quote does not end the text. A backslash that is the last character
                // stands for itself.
                if (raw.at(i) == QLatin1Char('\\') && i + 1 < raw.size()) ++i;
                out.append(raw.at(i));
            }
            keep = out.size();
        } else if (c == QLatin1Char('\'')) {
            // No escapes here: between single quotes a backslash is an ordinary character.
            for (++i; i < raw.size() && raw.at(i) != QLatin1Char('\''); ++i)
                out.append(raw.at(i));
            keep = out.size();
        } else if (c == QLatin1Char('\\') && i + 1 < raw.size()) {
            out.append(raw.at(++i));
            keep = out.size();
        } else {
            out.append(c);
            if (!isBlank(c)) keep = out.size();
        }
    }
    out.truncate(keep);
    return out;
}

} // namespace

QString PlexIdentity::version() {
#ifdef VANTILE_VERSION
    return version(VANTILE_VERSION);
#else
    return version(nullptr);
#endif
}

QString PlexIdentity::version(const char* built) {
    if (!built || !*built) return QStringLiteral("1.0");
    return QString::fromUtf8(built);
}

QString PlexIdentity::deviceName() {
    QFile file(QStringLiteral("/etc/machine-info"));
    std::optional<QString> pretty;
    // A file that cannot be opened counts as one without a name. The read is capped at 65536
    // bytes, so an assignment further down is not seen.
    if (file.open(QIODevice::ReadOnly)) pretty = prettyHostName(file.read(64 * 1024));
    return deviceName(pretty, QSysInfo::machineHostName());
}

QString PlexIdentity::deviceName(const std::optional<QString>& prettyHostName, const QString& hostName) {
    if (prettyHostName && !prettyHostName->isEmpty()) return *prettyHostName;
    if (!hostName.isEmpty()) return hostName;
    return QStringLiteral("PC");
}

std::optional<QString> PlexIdentity::prettyHostName(const QByteArray& machineInfo) {
    std::optional<QString> found;
    for (const QByteArray& rawLine : machineInfo.split('\n')) {
        QString line = QString::fromUtf8(rawLine);
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        qsizetype start = 0;
        while (start < line.size() && isBlank(line.at(start)))
            ++start;
        line = line.mid(start);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        // The first equals sign separates key and value; later ones belong to the value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        QString key = line.left(eq);
        while (!key.isEmpty() && isBlank(key.back()))
            key.chop(1);
        if (key != QLatin1String("PRETTY_HOSTNAME")) continue;
        QString value = line.mid(eq + 1);
        qsizetype lead = 0;
        while (lead < value.size() && isBlank(value.at(lead)))
            ++lead;
        found = unquoted(value.mid(lead)); // the last assignment wins
    }
    // The test comes after the loop, so an empty last assignment also cancels a name given
    // earlier.
    if (found && found->isEmpty()) return std::nullopt;
    return found;
}
