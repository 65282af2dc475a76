#pragma once

#include "updates/Ticket.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The contract of the ticket page ("qrc:/Ticket/index.html"): the query of its one load, the
// ticket JSON it is handed, the three scripts that hand it over, and which navigations it may
// make. The page runs one way: it is called, it calls nothing back.
namespace TicketPage {

// The page in the resources, and the folder it may navigate in.
inline constexpr const char* pageAddress = "qrc:/Ticket/index.html";
inline constexpr const char* folderPath = "/Ticket/";

// "dark" or "light", and the floor colour under it: the two values of the background, fixed
// (the CRT layout's never reach the page).
QString themeName(bool dark);
QString floorColour(bool dark);

// One query value: its UTF-8 bytes percent-encoded outside A-Z, a-z, 0-9 and
// "-._~!$'()*,;:@/?" (upper-case hex), so "+" goes as %2B and a blank as %20.
QByteArray encodeQueryValue(const QString& value);
// The query of the load, without "?": the record's items in their order (just "no=1" without
// a record), then "theme" and "floor".
QString query(const std::optional<Ticket::Record>& record, bool dark);
// The page's address with that query.
QUrl pageUrl(const std::optional<Ticket::Record>& record, bool dark,
             const QUrl& page = QUrl(QString::fromLatin1(pageAddress)));

// The ticket as the page takes it: "{}" without a record, else one compact object with the keys
// no, issued, invitedBy, invitedByName, invites, guests, name, ink in that order (0, "" and
// "white" standing in for what is absent). The code and the error never go to the page.
QString json(const std::optional<Ticket::Record>& record);
// The record's guests as a JSON array of {"no", "name"} ("[]" without any).
QString guestsJSON(const Ticket::Record& record);

// The script after every finished load, on a change of theme, on a change of the ticket.
QString finishedLoadScript(const QString& theme, const QString& floor, const QString& applied);
QString themeScript(const QString& theme, const QString& floor);
QString ticketScript(const QString& json);

// What the page may do with a navigation: stay inside its own folder in the main frame, send an
// http or https address with a host to the browser, nothing else.
enum class Navigation { Allow, OpenInBrowser, Cancel };
Navigation navigation(const QUrl& url, bool mainFrame);
// A request for a new window: the browser for http and https addresses with a host, else nothing.
Navigation newWindow(const QUrl& url);

// What the page has been told, or will be told by the next finished-load script: a re-render
// that changes nothing sends nothing.
struct Coordinator {
    QString applied;
    QString appliedTheme;
    QString floor;

    // At creation: the values the load's query carries.
    void prime(const std::optional<Ticket::Record>& record, bool dark);
    // On every re-render: the scripts to send, theme before ticket.
    QStringList update(const std::optional<Ticket::Record>& record, bool dark);
    QString finishedLoadScript() const;
};

} // namespace TicketPage
