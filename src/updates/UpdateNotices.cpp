/*
 * Maps the updater's state to the wording and symbols of two displays, banner() for the longer
 * message and pill() for the short one. Both only read their arguments and share percentage(), so
 * they show the same number for the same fraction. The kinds with nothing to show give
 * default-built content. Neither switch has a default branch, which lets a compiler warn about a
 * kind added later.
 */
#include "updates/UpdateNotices.h"

#include <algorithm>
#include <cmath>

namespace UpdateNotices {

int percentage(double fraction) {
    // Cut, not rounded, so 0.999 shows 99 and 100 appears only once the fraction reaches 1.
    const double whole = std::trunc(fraction * 100);
    // Written as a negation because comparisons with NaN are false; converting NaN to int would be
    // undefined.
    if (!(whole > 0)) return 0; // NaN too
    // Limited while still a double, so that a huge or infinite value fits the int.
    return int(std::min(whole, 100.0));
}

BannerContent banner(const Updater::State& state, const QString& currentVersion) {
    BannerContent out;
    switch (state.kind) {
    case Updater::Kind::Available: {
        // An offer without a release gives empty version and notes instead of reading an empty
        // optional.
        const Updater::Release release = state.release.value_or(Updater::Release{});
        out.kind = Banner::Offer;
        out.symbol = QStringLiteral("arrow.down.circle.fill");
        out.title = QStringLiteral("Vantile ") + release.version + QStringLiteral(" is available");
        out.detail = QStringLiteral("you have ") + currentVersion;
        out.notes = release.notes;
        break;
    }
    case Updater::Kind::Downloading:
        out.kind = Banner::Progress;
        out.progressLead = QStringLiteral("Downloading update…");
        // At 0 the number stays empty and the title is the lead alone. A fraction of 0.004 is
        // above 0 and shows "0%", and 0.5 shows "50%".
        if (state.fraction > 0) out.progressNumber = QString::number(percentage(state.fraction));
        out.title = out.progressNumber.isEmpty()
                        ? out.progressLead
                        : out.progressLead + QLatin1Char(' ') + out.progressNumber + QLatin1Char('%');
        break;
    case Updater::Kind::Installing:
        out.kind = Banner::Installing;
        out.title = QStringLiteral("Installing update…");
        out.detail = QStringLiteral("Vantile will relaunch on its own in a moment.");
        break;
    case Updater::Kind::Downloaded:
        out.kind = Banner::Downloaded;
        out.symbol = QStringLiteral("checkmark.circle.fill");
        out.title = QStringLiteral("Update downloaded");
        out.detail =
            QStringLiteral("Vantile couldn't replace itself where it's installed, so the update archive "
                           "opened instead. Unpack it in place of the old copy, then reopen it.");
        break;
    case Updater::Kind::Failed:
    case Updater::Kind::Idle:
    case Updater::Kind::Checking:
    case Updater::Kind::UpToDate:
        break;
    }
    return out;
}

PillContent pill(const Updater::State& state, const std::optional<QString>& justUpdatedFrom,
                 const QString& currentVersion) {
    // Tested before the state, so the confirmation wins even over a new offer for as long as the
    // caller passes the old version.
    if (justUpdatedFrom)
        return {Pill::Confirmation, QStringLiteral("checkmark.circle.fill"),
                QStringLiteral("Updated to ") + currentVersion,
                QStringLiteral("You were on ") + *justUpdatedFrom};
    switch (state.kind) {
    case Updater::Kind::Available: {
        const Updater::Release release = state.release.value_or(Updater::Release{});
        return {Pill::Offer, QStringLiteral("arrow.down.circle.fill"),
                QStringLiteral("Update to ") + release.version,
                release.notes.isEmpty() ? QStringLiteral("Download ") + release.version : release.notes};
    }
    case Updater::Kind::Downloading:
        // Follows the banner's rule: a number only above 0, otherwise the text with the ellipsis.
        return {Pill::Downloading,
                QStringLiteral("arrow.down.circle"),
                state.fraction > 0 ? QStringLiteral("Downloading ") +
                                         QString::number(percentage(state.fraction)) + QLatin1Char('%')
                                   : QStringLiteral("Downloading…"),
                {}};
    case Updater::Kind::Installing:
        return {Pill::Installing, QStringLiteral("gearshape.fill"), QStringLiteral("Installing…"), {}};
    case Updater::Kind::Downloaded:
        return {Pill::Ready, QStringLiteral("shippingbox.fill"), QStringLiteral("Ready to install"), {}};
    case Updater::Kind::Failed:
    case Updater::Kind::Idle:
    case Updater::Kind::Checking:
    case Updater::Kind::UpToDate:
        break;
    }
    // Reached by the kinds that only break, and gives a pill with its default values.
    return {};
}

} // namespace UpdateNotices
