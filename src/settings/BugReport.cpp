/*
 * Builds the website's feedback and changelog addresses and opens them in the default browser. For
 * a report, currentFacts gathers the build and machine details, feedbackAddress encodes them as
 * query items, and page joins site, path and query and returns an empty QUrl for anything but a
 * full address. The open functions test for that and then do nothing. No state is kept between
 * calls.
 */
#include "settings/BugReport.h"

#include "platform/core/Deployment.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QSysInfo>

#ifndef VANTILE_BUILD_NUMBER
// A build that sets this must pass a quoted string, since it is used inside QStringLiteral. The
// empty default ends up as "?" through facts().
#define VANTILE_BUILD_NUMBER ""
#endif

namespace {

QString orQuestionMark(const QString& text) {
    return text.isEmpty() ? QStringLiteral("?") : text;
}

// Blanks and tabs only, as cpuinfo pads its names and values.
QString trimmedBlanks(QStringView text) {
    // The kept part is [start, end). For text made only of blanks the two meet and the result is
    // empty.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start).toString();
}

// Escapes '&', '=' and spaces as well, so "A&B" becomes "A%26B" and can't split the query.
QByteArray component(const QString& text) {
    return QUrl::toPercentEncoding(text);
}

// The site's address without a trailing slash, and the path after it.
QUrl page(const QString& site, const QString& path, const QByteArray& query = {}) {
    QString base = site;
    // Paths bring their own leading slash, so "host//" and "/changelog" join as "host/changelog".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QByteArray encoded = base.toUtf8() + path.toUtf8();
    if (!query.isEmpty()) encoded += '?' + query;
    // The query is percent-encoded already, so the address is parsed as encoded bytes; strict mode
    // refuses a malformed one instead of repairing it.
    const QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    // isValid() alone is not enough: a site without a scheme can still parse as a relative
    // address, and "file:" would give one without a host.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return {};
    return url;
}

} // namespace

QString BugReport::kindValue(Kind kind) {
    return kind == Feature ? QStringLiteral("feature") : QStringLiteral("bug");
}

QString BugReport::processorName(const QString& cpuinfo) {
    QFile file(cpuinfo);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("unknown");
    // /proc files report no size; readAll reads to the end all the same.
    const QString content = QString::fromUtf8(file.readAll());
    for (const QStringView line : QStringView(content).split(u'\n')) {
        // Only the first colon splits the line: "model name\t: X: 9" gives the name "model name"
        // and the value "X: 9".
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0) continue;
        if (trimmedBlanks(line.left(colon)) != QLatin1String("model name")) continue;
        const QString value = trimmedBlanks(line.mid(colon + 1));
        return value.isEmpty() ? QStringLiteral("unknown") : value;
    }
    return QStringLiteral("unknown");
}

BugReport::Facts BugReport::facts(const QString& version, const QString& build, const QString& system,
                                  const QString& processor) {
    return {orQuestionMark(version), orQuestionMark(build), system, processor};
}

BugReport::Facts BugReport::currentFacts(const QString& cpuinfo) {
    return facts(QCoreApplication::applicationVersion(), QStringLiteral(VANTILE_BUILD_NUMBER),
                 QSysInfo::prettyProductName(), processorName(cpuinfo));
}

QString BugReport::website() {
    return Deployment::serviceAddress().toString();
}

QUrl BugReport::feedbackAddress(Kind kind, const std::optional<QString>& source, const Facts& facts,
                                const QString& site) {
    QString device = facts.processor;
    // Processor "X 9" with source "Plex" is sent as "X 9 · Plex".
    if (source) device += QStringLiteral(" · ") + *source;
    // A list of pairs, not a map, because the items must keep this order.
    const QList<std::pair<QString, QString>> items{
        {QStringLiteral("type"), kindValue(kind)}, {QStringLiteral("app"), QStringLiteral("linux")},
        {QStringLiteral("v"), facts.version},      {QStringLiteral("build"), facts.build},
        {QStringLiteral("os"), facts.system},      {QStringLiteral("device"), device}};
    QByteArray query;
    for (const auto& [name, value] : items) {
        if (!query.isEmpty()) query += '&';
        query += component(name) + '=' + component(value);
    }
    return page(site, QStringLiteral("/feedback"), query);
}

QUrl BugReport::changelogAddress(const QString& site) {
    return page(site, QStringLiteral("/changelog"));
}

void BugReport::open(Kind kind, const std::optional<QString>& source) {
    const QUrl address = feedbackAddress(kind, source, currentFacts());
    if (address.isValid()) QDesktopServices::openUrl(address);
}

void BugReport::openChangelog() {
    const QUrl address = changelogAddress();
    if (address.isValid()) QDesktopServices::openUrl(address);
}

void BugReport::openFeedback(Kind kind, const QVariant& source) {
    // QML's undefined arrives as an invalid variant and null as a null one. Turned into text,
    // either would be an empty source and leave a bare separator after the processor.
    if (!source.isValid() || source.isNull()) {
        open(kind, std::nullopt);
        return;
    }
    open(kind, source.toString());
}
