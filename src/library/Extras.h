#pragma once

#include "models/Library.h"
#include "models/RawEnum.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// One extra of a title (trailer, featurette, deleted scene ...), found beside the title's
// files or listed by the Plex server. Not persisted.
struct SpecialFeature {
    enum class Kind { Featurette, BehindTheScenes, DeletedScene, Interview, Scene, Short, Trailer, Other };

    QString id; // a local extra's file path
    QString title;
    Kind kind = Kind::Other;
    std::optional<double> durationSeconds;
    QUrl url;
    std::optional<QUrl> thumbnail;
    std::optional<QString> plexRatingKey;

    bool operator==(const SpecialFeature&) const = default;

    // The kind of a Plex extra from the server's subtype text; unknown texts give `other`.
    static Kind kindForPlexSubtype(const QString& subtype);
    static const QList<Kind>& allKinds();
};

template <> struct RawValues<SpecialFeature::Kind> {
    using K = SpecialFeature::Kind;
    static constexpr std::array table{std::pair{K::Featurette, std::string_view("featurette")},
                                      std::pair{K::BehindTheScenes, std::string_view("behindTheScenes")},
                                      std::pair{K::DeletedScene, std::string_view("deletedScene")},
                                      std::pair{K::Interview, std::string_view("interview")},
                                      std::pair{K::Scene, std::string_view("scene")},
                                      std::pair{K::Short, std::string_view("short")},
                                      std::pair{K::Trailer, std::string_view("trailer")},
                                      std::pair{K::Other, std::string_view("other")}};
};
inline size_t qHash(SpecialFeature::Kind v, size_t seed = 0) {
    return hashRaw(v, seed);
}
size_t qHash(const SpecialFeature& v, size_t seed = 0);

// Finds the extras of a locally stored title next to its video files: extras folders
// ("Featurettes", "Behind The Scenes" ...) and name suffixes ("-trailer", "-deleted" ...) in
// the folders that hold the files.
class SpecialFeatureScanner {
public:
    // Sorted by kind (raw value) and then title. Reads the file system; never fails.
    static QList<SpecialFeature> scan(const QList<MediaFileRef>& files);

    SpecialFeatureScanner() = delete;
};
