#pragma once

#include "settings/CommandLineTool.h"
#include "updates/Updater.h"

#include <QList>
#include <QString>

#include <optional>

// The text rules of the updates, command-line and advanced panes, apart from the views.
namespace SettingsPanes {

// The status line beside "Check Now": the offer, the failure's message, "Up to date.",
// "Installing…", or nothing.
QString updateStatus(const Updater::State& state);

// What the command-line row shows for a status.
struct CommandLineRow {
    // The row's text: "This build doesn't include the tool.", "Installed at " and the link path,
    // or the line about another link; empty beside the Install button alone.
    QString text;
    bool checkmark = false;     // the text carries "checkmark.circle.fill"
    bool secondary = false;     // the text in secondary ink (the tool missing)
    bool caption = false;       // the text in caption type, on one line, elided in the middle
    bool installButton = false; // "Install “vantile” command"
    bool removeButton = false;  // "Remove"
    bool manualCommand = false; // the command to make the link by hand, under the description

    bool operator==(const CommandLineRow&) const = default;
};
// `linkPath` as shown ("~/.local/bin/vantile"); `elsewhere` the other link's target or the path.
CommandLineRow commandLineRow(CommandLineTool::State state, const QString& linkPath,
                              const QString& elsewhere);
QString installLabel();
QString commandLineDescription(const QString& linkFolder);

// One option of the default crop picker: its stored tag ("" for automatic) and its text.
struct CropOption {
    QString tag;
    QString text;
    bool operator==(const CropOption&) const = default;
};
// The seven options in order; the automatic one names the crop the 4:3 video switch gives.
QList<CropOption> cropOptions(bool crtVideo);
// The value stored under "defaultCropMode" for a tag; none: the key is removed.
std::optional<QString> storedCrop(const QString& tag);

// The four television switches.
struct CrtSwitches {
    bool layout = false;
    bool video = false;
    bool sdVideo = false;
    bool interlaceSafe = false;
    bool operator==(const CrtSwitches&) const = default;
};
// The relaunch row shows while any switch differs from the value the process started with.
inline bool needsRelaunch(const CrtSwitches& now, const CrtSwitches& launch) {
    return now != launch;
}
// The values this process started with: given at start-up by the application (the player's
// CRT switches); until then read once from the user defaults.
void setLaunchSwitches(const CrtSwitches& switches);
CrtSwitches launchSwitches();

// The source the feedback form is told: "Plex" or "Local folders".
QString feedbackSource(bool plex);

} // namespace SettingsPanes
