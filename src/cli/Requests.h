#pragma once

#include "cli/Context.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

using QueryItems = QList<std::pair<QString, QString>>;

// "vantile://<host>?name=value&...", every name and value percent-encoded except the
// unreserved characters.
QString requestUrl(const QString& host, const QueryItems& items);

// Hands the request to the desktop's URL opener ("xdg-open" on PATH, the URL its one
// argument) and returns once it has accepted it; ends the tool with code 1 otherwise.
void send(const QString& host, const QueryItems& items, CliContext& cx);

// "play", "resume" and "open"/"show" with the arguments after the command word.
void playCommand(const QStringList& rest, CliContext& cx);
void resumeCommand(const QStringList& rest, CliContext& cx);
void openCommand(const QStringList& rest, CliContext& cx);
