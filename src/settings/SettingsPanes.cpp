/*
 * Holds the wording and choices of the settings panes as free functions that map a state to text
 * or to a row of flags, so the views carry no rules of their own. The one piece of shared state is
 * the set of television switches the process started with, kept for its whole life and compared
 * with the current switches to decide whether a relaunch is due.
 */
#include "settings/SettingsPanes.h"

#include "platform/core/UserDefaults.h"

namespace SettingsPanes {

QString updateStatus(const Updater::State& state) {
    using Kind = Updater::Kind;
    switch (state.kind) {
    case Kind::Available:
        // A state without a release leaves the version part empty instead of dereferencing an
        // empty value.
        return QStringLiteral("Version ") + (state.release ? state.release->version : QString()) +
               QStringLiteral(" available. It installs itself and relaunches.");
    case Kind::Failed:
        return state.message;
    case Kind::UpToDate:
        return QStringLiteral("Up to date.");
    case Kind::Installing:
        return QStringLiteral("Installing…");
    case Kind::Idle:
    case Kind::Checking:
    case Kind::Downloading:
    case Kind::Downloaded:
        // These kinds have no status line and end in the empty string below. They are listed
        // without a default, so a compiler that checks enum switches can report a kind added
        // later.
        break;
    }
    return {};
}

CommandLineRow commandLineRow(CommandLineTool::State state, const QString& linkPath,
                              const QString& elsewhere) {
    // The row starts with empty text and all flags off, so each case sets just what it shows.
    CommandLineRow row;
    switch (state) {
    case CommandLineTool::MissingFromBundle:
        row.text = QStringLiteral("This build doesn't include the tool.");
        row.secondary = true;
        break;
    case CommandLineTool::Installed:
        row.text = QStringLiteral("Installed at ") + linkPath;
        row.checkmark = true;
        row.removeButton = true;
        break;
    case CommandLineTool::NotInstalled:
        row.installButton = true;
        row.manualCommand = true;
        break;
    case CommandLineTool::InstalledElsewhere:
        row.text = QStringLiteral("A link already exists, pointing at ") + elsewhere + QLatin1Char('.');
        row.caption = true;
        row.installButton = true;
        row.manualCommand = true;
        break;
    }
    return row;
}

QString installLabel() {
    return QStringLiteral("Install “vantile” command");
}

QString commandLineDescription(const QString& linkFolder) {
    return QStringLiteral("Browse and play from the terminal: `vantile ls`, `vantile ls \"Breaking Bad\"`, "
                          "`vantile play \"Title\" S02E04`, `vantile resume`. Playback opens in Vantile, "
                          "so your place and watched marks stay shared. Installing links the tool into ") +
           linkFolder + QLatin1Char('.');
}

// The tags are what gets stored, so changing one orphans a value saved earlier. The empty tag
// stands for automatic, and only its label depends on the switch: true gives "Automatic (Zoom to
// 4:3)", false "Automatic (Fit)".
QList<CropOption> cropOptions(bool crtVideo) {
    return {
        {QString(), crtVideo ? QStringLiteral("Automatic (Zoom to 4:3)") : QStringLiteral("Automatic (Fit)")},
        {QStringLiteral("fit"), QStringLiteral("Fit")},
        {QStringLiteral("fill"), QStringLiteral("Fill (crop to window)")},
        {QStringLiteral("zoomTo43"), QStringLiteral("Zoom to 4:3")},
        {QStringLiteral("force43"), QStringLiteral("Force 4:3")},
        {QStringLiteral("force169"), QStringLiteral("Force 16:9")},
        {QStringLiteral("force235"), QStringLiteral("Force 2.35:1")}};
}

std::optional<QString> storedCrop(const QString& tag) {
    if (tag.isEmpty()) return std::nullopt;
    return tag;
}

namespace {

// A function-local static is built on first use, so it does not depend on the initialisation order
// of other globals. It stays empty until a set or a first read fills it.
std::optional<CrtSwitches>& given() {
    static std::optional<CrtSwitches> switches;
    return switches;
}

} // namespace

void setLaunchSwitches(const CrtSwitches& switches) {
    given() = switches;
}

// The first read is kept, because the settings write the same keys as soon as a switch flips.
// Reading them again would make the launch values equal the current ones, and the relaunch row
// would never show.
CrtSwitches launchSwitches() {
    if (!given()) {
        UserDefaults& d = UserDefaults::standard();
        given() = CrtSwitches{d.get(DefaultsKeys::crtLayout), d.get(DefaultsKeys::crtVideo),
                              d.get(DefaultsKeys::crtSDVideo), d.get(DefaultsKeys::crtInterlaceSafe)};
    }
    return *given();
}

QString feedbackSource(bool plex) {
    return plex ? QStringLiteral("Plex") : QStringLiteral("Local folders");
}

} // namespace SettingsPanes
