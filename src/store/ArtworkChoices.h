#pragma once

// Artwork choices: which picture a title shows as its poster and backdrop, and how a backdrop is
// framed. The store keeps the choices, notifies, saves and warms the image cache.

#include "models/Library.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace ArtworkChoices {

// A stored reference as an address: a web address, with the server's token restored when it is
// the saved server's (`base`, `token`), or a file. None for a web address that is not one.
std::optional<QUrl> resolve(const QString& reference, const QString& base,
                            const std::function<QString()>& token);
// The text a title's poster or backdrop address is made from: the chosen reference when there is
// one, else the catalogue's address text (only when it is an address).
struct Reference {
    QString text;
    bool chosen = false;
};
std::optional<Reference> posterReference(const QHash<QString, QString>& chosen, const MediaEntry& entry);
std::optional<Reference> backdropReference(const QHash<QString, QString>& chosen, const MediaEntry& entry);
// Whether an offered address text is the picture a reference names: text against text, the
// server's token left out of both (a chosen reference is kept without it).
bool sameReference(const QString& offered, const QString& reference);
// Every value without the server's token, as the choices are written to disk.
QHash<QString, QString> withoutTokens(QHash<QString, QString> references);

// The chosen poster, else the catalogue's; `resolveChoice` makes a chosen reference an address.
std::optional<QUrl> posterURL(const QHash<QString, QString>& chosen, const MediaEntry& entry,
                              const std::function<std::optional<QUrl>(const QString&)>& resolveChoice);
// The chosen backdrop, else the catalogue's, else the poster.
std::optional<QUrl> backdropURL(const QHash<QString, QString>& chosen, const MediaEntry& entry,
                                const std::function<std::optional<QUrl>(const QString&)>& resolveChoice);
// The catalogue's backdrop, poster and episode pictures, each once, in that order.
QStringList backdropOptions(const MediaEntry& entry);
// The stored framing [focal, zoom], or [0.5, 1.0] for what is missing.
QList<double> framing(const QHash<QString, QList<double>>& stored, const QString& entryID);
// The framing stored for a choice by hand: the zoom is at least 1.
QList<double> framedByHand(double focal, double zoom);
// Focal point of a backdrop from the saliency result: 0.13 higher, within 0.1...0.8.
double focalFromSaliency(double focus);
// A stored text as an absolute address; none otherwise.
std::optional<QUrl> parsedURL(const std::optional<QString>& text);

} // namespace ArtworkChoices
