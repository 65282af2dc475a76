/*
 * Opens the beta link and records that the invitation was answered; join() and later() share
 * answer() for the record, and a replaceable opener stands in for the desktop's.
 */
#include "app/TVBetaInvite.h"

#include "platform/core/DefaultsKeys.h"
#include "platform/core/Deployment.h"
#include "platform/core/UserDefaults.h"

#include <QDesktopServices>

namespace {

// Holds an empty function until a test sets one; join() then falls back to QDesktopServices.
TVBetaInvite::Opener& opener() {
    static TVBetaInvite::Opener current;
    return current;
}

void answer() {
    UserDefaults::standard().set(DefaultsKeys::offeredTVBeta, true);
}

} // namespace

TVBetaInvite::TVBetaInvite(QObject* parent) : QObject(parent) {}

QUrl TVBetaInvite::link() const {
    return Deployment::tvBetaLink();
}

void TVBetaInvite::join() {
    const QUrl address = link();
    if (opener())
        (void)opener()(address);
    else
        (void)QDesktopServices::openUrl(address);
    answer();
}

void TVBetaInvite::later() {
    answer();
}

void TVBetaInvite::setOpenerForTesting(Opener opener) {
    ::opener() = std::move(opener);
}
