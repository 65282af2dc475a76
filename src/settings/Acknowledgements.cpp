/*
 * Keeps the credits as fixed tables and sentences and loads licence texts on demand. The typed
 * lists are turned into maps for QML by componentList and licenseTextList. A licence entry's
 * `file` is the key that ties the parts together: the view gets it from the map and can pass it to
 * shownLicence, which goes through shownText to text. text reports each failure as no value, and
 * shownText alone replaces that with a message to read.
 */
#include "settings/Acknowledgements.h"

#include "updates/Updater.h"

#include <QFile>
#include <QStringDecoder>
#include <QVariantMap>

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. Where licenseFile is set, it matches a `file` in licenses(); FFmpeg has none, as
// that list holds no GPL 2.0 text.
const QList<Acknowledgements::Component>& Acknowledgements::components() {
    // As Debian ships them (the copyright files of libmpv2 and libavcodec59): libmpv2 is GPL-3+
    // because it links the GPL-3+ libsmbclient, and the default FFmpeg libraries are GPL-2+.
    static const QList<Component> list{
        {QStringLiteral("mpv"), QStringLiteral("The playback engine (libmpv)."),
         QStringLiteral("GPL 3.0 or later"), QStringLiteral("GPL-3.0"),
         QUrl(QStringLiteral("https://github.com/mpv-player/mpv"))},
        {QStringLiteral("FFmpeg"), QStringLiteral("Demuxing and decoding, underneath mpv."),
         QStringLiteral("GPL 2.0 or later"), std::nullopt,
         QUrl(QStringLiteral("https://ffmpeg.org/download.html"))},
        {QStringLiteral("Debian"),
         QStringLiteral(
             "libmpv and FFmpeg as Debian builds and packages them (libmpv2, libavcodec59 and their "
             "companions), linked dynamically."),
         QStringLiteral("GPL 3.0 or later"), QStringLiteral("GPL-3.0"),
         QUrl(QStringLiteral("https://sources.debian.org/src/mpv/"))},
    };
    return list;
}

// Each `file` must match a resource's base name: "GPL-3.0" is read from
// ":/vantile/licences/GPL-3.0.txt".
const QList<Acknowledgements::LicenseText>& Acknowledgements::licenses() {
    static const QList<LicenseText> list{
        {QStringLiteral("GNU Lesser General Public License 2.1"), QStringLiteral("LGPL-2.1")},
        {QStringLiteral("GNU Lesser General Public License 3.0"), QStringLiteral("LGPL-3.0")},
        {QStringLiteral("GNU General Public License 3.0"), QStringLiteral("GPL-3.0")},
    };
    return list;
}

QStringList Acknowledgements::notices() {
    return {
        QStringLiteral(
            "Vantile is not affiliated with, endorsed by or sponsored by Plex, Inc. Plex is a trademark "
            "of Plex, Inc."),
        QStringLiteral("This product uses the TMDB API but is not endorsed or certified by TMDB."),
        QStringLiteral("TV information from TVmaze (") + QStringLiteral("tvmaze.com") +
            QStringLiteral("), used under CC BY-SA 4.0."),
        QStringLiteral("Movie and series metadata from Cinemeta (Stremio)."),
    };
}

// The version is filled in on each call, but QML reads this through a CONSTANT property and is not
// told of a later change.
QString Acknowledgements::intro() {
    return QStringLiteral(
               "Vantile %1 plays video with free and open-source software. Thank you to everyone who "
               "builds it.")
        .arg(Updater::currentVersion());
}

QString Acknowledgements::packagingNote() {
    return QStringLiteral(
        "Debian also packages the libraries mpv and FFmpeg depend on — libass, FreeType, HarfBuzz, FriBidi, "
        "libplacebo, dav1d, Little CMS and others — each under its own open-source licence. The full list "
        "and "
        "their licences are in the packages' copyright files, under /usr/share/doc.");
}

// "The links above" are the components' source addresses, so this note only makes sense when shown
// below them.
QString Acknowledgements::linkingNote() {
    return QStringLiteral(
        "Vantile links these libraries dynamically. You're free to replace them with your own "
        "builds of the same versions; their complete source is available at the links above.");
}

std::optional<QString> Acknowledgements::text(const QString& file, const QString& folder) {
    QFile source(folder + QLatin1Char('/') + file + QStringLiteral(".txt"));
    if (!source.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = source.readAll();
    // readAll returns whatever it got even when reading fails part-way, so without this check a
    // cut-off licence would pass as complete.
    if (source.error() != QFileDevice::NoError) return std::nullopt;
    // Strict: QString::fromUtf8 would put U+FFFD for bytes that are not UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() only converts when its result becomes a QString, so the type is spelled out: with
    // `auto`, hasError() would be asked before any byte was decoded. Being stateless, the decoder
    // also counts a sequence cut short at the end as an error.
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return decoded;
}

// Only a missing value brings up the message; a file that exists but is empty shows as empty text.
QString Acknowledgements::shownText(const QString& file, const QString& folder) {
    return text(file, folder).value_or(missingText());
}

// The keys are the names QML reads, so a new field of Component reaches the view only once it is
// added here too. licenseFile is not among them.
QVariantList Acknowledgements::componentList() const {
    QVariantList out;
    for (const Component& c : components())
        out.append(QVariantMap{{QStringLiteral("name"), c.name},
                               {QStringLiteral("role"), c.role},
                               {QStringLiteral("license"), c.license},
                               {QStringLiteral("source"), c.source}});
    return out;
}

QVariantList Acknowledgements::licenseTextList() const {
    QVariantList out;
    for (const LicenseText& l : licenses())
        out.append(QVariantMap{{QStringLiteral("title"), l.title}, {QStringLiteral("file"), l.file}});
    return out;
}
