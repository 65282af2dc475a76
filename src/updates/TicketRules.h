#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The text rules of the ticket: signatures, inks, friends' codes and the issue date.
namespace TicketRules {

// The ink identifiers, in the swatches' order.
const QStringList& inks();

// A signature as it is kept: every run of white space (the regular-expression class) becomes
// one space, white space and line breaks are trimmed from both ends, then the first 14
// user-perceived characters remain.
QString cleanName(const QString& name);
// One of the ink identifiers exactly; anything else is "white".
QString checkedInk(const QString& ink);
// A friend's code as it is sent: trimmed of white space and line breaks, upper-cased with full
// case mapping ("ß" becomes "SS").
QString cleanCode(const QString& code);
// The number of user-perceived characters (grapheme clusters).
qsizetype characterCount(const QString& text);
// The first `count` user-perceived characters.
QString firstCharacters(const QString& text, qsizetype count);

// The ticket's date form: "YYYY-MM-DDTHH:MM:SS", a fraction of one or more digits, then "Z" or a
// "+HH:MM"/"-HH:MM" offset. Anything else (no fraction, no zone) gives nothing. The fraction is
// kept to the millisecond, cut, not rounded.
std::optional<QDateTime> parseIssued(QStringView text);

} // namespace TicketRules
