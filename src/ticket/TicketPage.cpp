/*
 * Prepares what the ticket's web page is given and decides where its links may lead. The first
 * load carries the record and theme in the page's query; later changes travel as small scripts.
 * Coordinator remembers what was last applied, so update() returns scripts only for what differs,
 * and its finishedLoadScript() repeats the whole state after a load. navigation() and newWindow()
 * sort addresses into the page's own folder, the browser or nowhere.
 */
#include "ticket/TicketPage.h"

#include "models/Json.h"

namespace TicketPage {

namespace {

// The characters that may stand in the query as they are. "&", "=", "+", "#" and "%" are missing
// because they would change how the query is read; bytes from 0x80 up are not kept either.
bool kept(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    static constexpr std::string_view marks("-._~!$'()*,;:@/?");
    return marks.find(char(c)) != std::string_view::npos;
}

// Only the value is encoded, so the name must be plain characters that need no escape.
void appendItem(QByteArray& out, const char* name, const QString& value) {
    if (!out.isEmpty()) out.append('&');
    out.append(name).append('=').append(encodeQueryValue(value));
}

bool isWebAddress(const QUrl& url) {
    // QUrl lower-cases the scheme, so plain comparisons are enough.
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
           !url.host().isEmpty();
}

} // namespace

QString themeName(bool dark) {
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}

QString floorColour(bool dark) {
    return dark ? QStringLiteral("#121213") : QStringLiteral("#EAEAEA");
}

QByteArray encodeQueryValue(const QString& value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = value.toUtf8();
    QByteArray out;
    // Room for the worst case, in which each byte turns into three characters.
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        // char may be signed; without the cast a byte such as 0xC3 could give a negative index
        // into hex.
        const auto c = static_cast<unsigned char>(ch);
        if (kept(c)) {
            out.append(char(c));
        } else {
            out.append('%');
            // High half first: "+" is 0x2B, so 2 and 11 pick "2" and "B" and give "%2B".
            out.append(hex[c >> 4]);
            out.append(hex[c & 0xF]);
        }
    }
    return out;
}

// Absent fields are sent as 0, an empty text or the ink "white", so a record always yields the
// same items. With no record and the dark theme the result is "no=1&theme=dark&floor=%23121213".
QString query(const std::optional<Ticket::Record>& record, bool dark) {
    QByteArray out;
    if (!record) {
        appendItem(out, "no", QStringLiteral("1"));
    } else {
        appendItem(out, "no", QString::number(record->no));
        appendItem(out, "issued", record->issued);
        appendItem(out, "invitedBy", QString::number(record->invitedBy.value_or(0)));
        appendItem(out, "invitedByName", record->invitedByName.value_or(QString()));
        appendItem(out, "invites", QString::number(record->invites));
        appendItem(out, "name", record->name.value_or(QString()));
        appendItem(out, "ink", record->ink.value_or(QStringLiteral("white")));
        appendItem(out, "guests", guestsJSON(*record));
    }
    appendItem(out, "theme", themeName(dark));
    appendItem(out, "floor", floorColour(dark));
    // Nothing is lost here, since encoding leaves ASCII only.
    return QString::fromLatin1(out);
}

QUrl pageUrl(const std::optional<Ticket::Record>& record, bool dark, const QUrl& page) {
    // Built as text: QUrlQuery would leave "+" as it is, which the page reads as a blank.
    const QString base = page.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::FullyEncoded);
    // The text is already escaped, and strict mode keeps the parser from repairing it.
    return QUrl(base + QLatin1Char('?') + query(record, dark), QUrl::StrictMode);
}

// Keys are written in a fixed order with defaults for absent fields, so equal records give equal
// text; Coordinator::update relies on that when it compares.
QString json(const std::optional<Ticket::Record>& record) {
    if (!record) return QStringLiteral("{}");
    JsonWriter w;
    w.beginObject();
    w.field("no", record->no);
    w.field("issued", record->issued);
    w.field("invitedBy", record->invitedBy.value_or(0));
    w.field("invitedByName", record->invitedByName.value_or(QString()));
    w.field("invites", record->invites);
    w.key("guests");
    w.beginArray();
    for (const Ticket::Guest& g : record->guests.value_or(QList<Ticket::Guest>())) {
        w.beginObject();
        w.field("no", g.no);
        w.field("name", g.name.value_or(QString()));
        w.endObject();
    }
    w.endArray();
    w.field("name", record->name.value_or(QString()));
    w.field("ink", record->ink.value_or(QStringLiteral("white")));
    w.endObject();
    return QString::fromUtf8(w.take());
}

// Writes the same guest objects as json(), but as a text of its own that query() can carry in a
// single item.
QString guestsJSON(const Ticket::Record& record) {
    JsonWriter w;
    w.beginArray();
    for (const Ticket::Guest& g : record.guests.value_or(QList<Ticket::Guest>())) {
        w.beginObject();
        w.field("no", g.no);
        w.field("name", g.name.value_or(QString()));
        w.endObject();
    }
    w.endArray();
    return QString::fromUtf8(w.take());
}

// Each call is guarded by "window.x &&", so a page that has not defined the function skips it.
// Theme and floor are put between quotes unescaped and must hold no quote themselves, as the
// values of themeName and floorColour do.
QString finishedLoadScript(const QString& theme, const QString& floor, const QString& applied) {
    return QStringLiteral("window.setTheme && window.setTheme('") + theme + QStringLiteral("', '") + floor +
           QStringLiteral("'); window.setTicket && window.setTicket(") +
           (applied.isEmpty() ? QStringLiteral("{}") : applied) + QStringLiteral(");");
}

QString themeScript(const QString& theme, const QString& floor) {
    return QStringLiteral("window.setTheme && window.setTheme('") + theme + QStringLiteral("', '") + floor +
           QStringLiteral("')");
}

// The JSON goes in without quotes and is read as an object literal, so it has to be complete JSON
// such as json() returns.
QString ticketScript(const QString& json) {
    return QStringLiteral("window.setTicket && window.setTicket(") + json + QStringLiteral(")");
}

Navigation navigation(const QUrl& url, bool mainFrame) {
    if (mainFrame && url.isValid() && url.scheme() == QLatin1String("qrc") && url.host().isEmpty()) {
        const QString path = url.path();
        // A path that changes when normalised contains steps such as "..", which could begin with
        // the folder and still lead out of it; such an address is not allowed.
        const QString normalised = url.adjusted(QUrl::NormalizePathSegments).path();
        if (path == normalised && path.startsWith(QLatin1String(folderPath))) return Navigation::Allow;
    }
    return isWebAddress(url) ? Navigation::OpenInBrowser : Navigation::Cancel;
}

// Unlike navigation(), this never answers Allow: even the page's own address gets no new window.
Navigation newWindow(const QUrl& url) {
    return isWebAddress(url) ? Navigation::OpenInBrowser : Navigation::Cancel;
}

// Notes the state the page is loaded with, so that a first update() with the same record and theme
// returns no scripts.
void Coordinator::prime(const std::optional<Ticket::Record>& record, bool dark) {
    applied = json(record);
    appliedTheme = themeName(dark);
    floor = floorColour(dark);
}

QStringList Coordinator::update(const std::optional<Ticket::Record>& record, bool dark) {
    QStringList scripts;
    // The floor needs no comparison of its own, because it depends on `dark` just as the theme
    // does.
    floor = floorColour(dark);
    const QString theme = themeName(dark);
    if (theme != appliedTheme) {
        appliedTheme = theme;
        scripts.append(themeScript(theme, floor));
    }
    const QString text = json(record);
    if (text != applied) {
        applied = text;
        scripts.append(ticketScript(text));
    }
    return scripts;
}

// Sends theme and ticket without comparing, since a freshly loaded page has none of the scripts
// run before it.
QString Coordinator::finishedLoadScript() const {
    return TicketPage::finishedLoadScript(appliedTheme, floor, applied);
}

} // namespace TicketPage
