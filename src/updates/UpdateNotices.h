#pragma once

#include "updates/Updater.h"

#include <QString>

#include <optional>

// What the Home page's update banner and the header's update pill show for the updater's state:
// which notice, its symbol and its texts. The views lay them out; the rules are here.
namespace UpdateNotices {

// The whole percentage of a fraction done: fraction × 100 truncated toward zero (0.456 gives 45,
// 0.999 gives 99, 1.0 gives 100), held to 0...100.
int percentage(double fraction);

enum class Banner { None, Offer, Progress, Installing, Downloaded };

struct BannerContent {
    Banner kind = Banner::None;
    QString symbol;
    // Offer: "Vantile 2.1 is available"; progress: the whole line; installing and downloaded:
    // the first line.
    QString title;
    // Offer: "you have " + the running version; installing and downloaded: the second line.
    QString detail;
    // Offer: the release notes, verbatim (empty: none shown).
    QString notes;
    // Progress: "Downloading update…" and the percentage as text ("" at 0).
    QString progressLead;
    QString progressNumber;

    bool operator==(const BannerContent&) const = default;
};

// Nothing for idle, checking, up to date and failed.
BannerContent banner(const Updater::State& state, const QString& currentVersion);

enum class Pill { None, Confirmation, Offer, Downloading, Installing, Ready };

struct PillContent {
    Pill kind = Pill::None;
    QString symbol;
    QString text;
    // The offer's and the confirmation's; empty for the others.
    QString tooltip;

    bool operator==(const PillContent&) const = default;
};

// The confirmation of a completed update while `justUpdatedFrom` holds a version, whatever the
// state; otherwise the state's pill, nothing for idle, checking, up to date and failed.
PillContent pill(const Updater::State& state, const std::optional<QString>& justUpdatedFrom,
                 const QString& currentVersion);

} // namespace UpdateNotices
