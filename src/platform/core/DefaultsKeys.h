/*
 * Ties each stored name to a value type and a fallback, so a caller passes one object instead of
 * repeating a string, a type and a default. The keys are inline constants: the source files that
 * include them share one object per key. They don't hold the stored values themselves. A key
 * declared without a second initialiser falls back to T(): an empty string, list, map or byte
 * array, or 0.0 for the one double. The bool keys spell theirs out.
 */
#pragma once

// Every key of the user defaults: its stored name, the type its value has and the value a
// missing or mistyped one reads as. Read and write them through UserDefaults::get and set.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// An aggregate: the braces fill name first, then fallback. Renaming a key leaves the value saved
// under the old name unread, so the new one starts from its fallback.
template <class T> struct DefaultsKey {
    QString name;
    // Value-initialised, so a bool or double left out of the braces is false or 0.0 rather than
    // undefined.
    T fallback = T();
};

namespace DefaultsKeys {

// The library and how it is shown.
inline const DefaultsKey<QString> librarySource{QStringLiteral("librarySource")};
inline const DefaultsKey<QString> sortOrder{QStringLiteral("sortOrder")};
// The one string key with a fallback that isn't empty: with nothing stored it reads as classic,
// where sortOrder above reads as an empty string.
inline const DefaultsKey<QString> uiStyle{QStringLiteral("uiStyle"), QStringLiteral("classic")};
inline const DefaultsKey<bool> showsBackdrops{QStringLiteral("showsBackdrops"), true};
inline const DefaultsKey<QString> appearance{QStringLiteral("appearance")};
inline const DefaultsKey<QString> metadataSource{QStringLiteral("metadataSource")};
// The elements are variants, so the type says nothing about what each one holds; offlineFolders, a
// QStringList, does fix its elements as text.
inline const DefaultsKey<QVariantList> folderBookmarks{QStringLiteral("folderBookmarks")};
inline const DefaultsKey<QStringList> offlineFolders{QStringLiteral("offlineFolders")};
inline const DefaultsKey<bool> preferLocalCopies{QStringLiteral("preferLocalCopies"), false};
inline const DefaultsKey<bool> usesTitleLogos{QStringLiteral("usesTitleLogos"), false};
inline const DefaultsKey<bool> seenArrowHint{QStringLiteral("seenArrowHint"), false};
inline const DefaultsKey<QString> seenWhatsNewVersion{QStringLiteral("seenWhatsNewVersion")};

// Playing.
inline const DefaultsKey<bool> autoplayNext{QStringLiteral("autoplayNext"), true};
inline const DefaultsKey<bool> rewindCaptions{QStringLiteral("rewindCaptions"), true};
inline const DefaultsKey<bool> autoMarkWatched{QStringLiteral("autoMarkWatched"), true};
inline const DefaultsKey<bool> playInApp{QStringLiteral("playInApp"), true};
// Stored independently of playInApp: nothing here stops both from being true.
inline const DefaultsKey<bool> alwaysExternal{QStringLiteral("alwaysExternal"), false};
inline const DefaultsKey<bool> playFullScreen{QStringLiteral("playFullScreen"), true};
inline const DefaultsKey<QString> externalPlayer{QStringLiteral("externalPlayer")};
inline const DefaultsKey<QString> externalPlayerPath{QStringLiteral("externalPlayerPath")};
inline const DefaultsKey<QString> defaultCropMode{QStringLiteral("defaultCropMode")};
inline const DefaultsKey<QString> mpvLogFile{QStringLiteral("mpvLogFile")};

// The Plex server.
inline const DefaultsKey<QString> plexBaseURL{QStringLiteral("plexBaseURL")};
inline const DefaultsKey<QString> plexServerID{QStringLiteral("plexServerID")};
inline const DefaultsKey<QString> plexClientIdentifier{QStringLiteral("plexClientIdentifier")};
inline const DefaultsKey<QString> plexTranscodeVariant{QStringLiteral("plexTranscodeVariant")};
inline const DefaultsKey<bool> demoMode{QStringLiteral("demoMode"), false};

// The user's corrections, lists and artwork choices.
inline const DefaultsKey<QVariantMap> manualMatches{QStringLiteral("manualMatches")};
inline const DefaultsKey<QStringList> showPins{QStringLiteral("showPins")};
// One byte array, not a list: the declaration doesn't say how the content is encoded, so reader
// and writer have to agree on it.
inline const DefaultsKey<QByteArray> wishlist{QStringLiteral("wishlist")};
inline const DefaultsKey<QByteArray> arrivals{QStringLiteral("arrivals")};
inline const DefaultsKey<QVariantMap> customBackdrops{QStringLiteral("customBackdrops")};
inline const DefaultsKey<QVariantMap> backdropFraming{QStringLiteral("backdropFraming")};

// Television layout.
inline const DefaultsKey<bool> crtLayout{QStringLiteral("crtLayout"), false};
inline const DefaultsKey<bool> crtVideo{QStringLiteral("crtVideo"), false};
inline const DefaultsKey<bool> crtSDVideo{QStringLiteral("crtSDVideo"), false};
inline const DefaultsKey<bool> crtInterlaceSafe{QStringLiteral("crtInterlaceSafe"), false};

// Updates and the ticket.
inline const DefaultsKey<bool> checksForUpdates{QStringLiteral("checksForUpdates"), true};
inline const DefaultsKey<QString> lastLaunchedVersion{QStringLiteral("lastLaunchedVersion")};
inline const DefaultsKey<QString> updateFeedURL{QStringLiteral("updateFeedURL")};
inline const DefaultsKey<QString> skippedUpdateVersion{QStringLiteral("skippedUpdateVersion")};
inline const DefaultsKey<bool> declinedMoveToApplications{QStringLiteral("declinedMoveToApplications"),
                                                          false};
inline const DefaultsKey<QByteArray> ticketRecord{QStringLiteral("ticketRecord")};
// A missing ticketRefreshedAt, just below, reads as 0.0, which as a time is the start of 1970 and
// so earlier than any real refresh.
inline const DefaultsKey<bool> ticketWelcomed{QStringLiteral("ticketWelcomed"), false};
// Seconds since 1970.
inline const DefaultsKey<double> ticketRefreshedAt{QStringLiteral("ticketRefreshedAt")};

// The main window's offers: the TV beta invitation has been answered.
inline const DefaultsKey<bool> offeredTVBeta{QStringLiteral("offeredTVBeta"), false};

} // namespace DefaultsKeys
