/*
 * Turns the updater's state into the banner and pill contents that QML reads, and passes the
 * confirmation's events on to a timer object made on first use. Changes flow one way: an updater
 * signal runs refresh(), which recomputes both contents and emits contentChanged. The test clock
 * and revealer are static and so shared by all instances.
 */
#include "app/UpdateNoticeState.h"

#include "platform/BootClock.h"
#include "platform/ShowInFolder.h"
#include "updates/UpdateConfirmation.h"

namespace {

QPointer<BootClock>& testClock() {
    static QPointer<BootClock> clock;
    return clock;
}

UpdateNoticeState::Revealer& revealer() {
    static UpdateNoticeState::Revealer current;
    return current;
}

} // namespace

// The getters cast between these enums by number, so both sides must keep the same order. Only the
// last values are compared (4 for the banner, 5 for the pill); swapping two earlier ones would
// still compile.
static_assert(int(UpdateNotices::Banner::Downloaded) == UpdateNoticeState::BannerDownloaded);
static_assert(int(UpdateNotices::Pill::Ready) == UpdateNoticeState::PillReady);

UpdateNoticeState::UpdateNoticeState(QObject* parent) : QObject(parent) {}

// Defined here because the unique_ptr needs the complete UpdateConfirmation, which the header only
// declares.
UpdateNoticeState::~UpdateNoticeState() = default;

void UpdateNoticeState::setUpdater(Updater* updater) {
    if (updater == m_updater) return;
    if (m_updater) disconnect(m_updater, nullptr, this, nullptr);
    m_updater = updater;
    if (updater) {
        connect(updater, &Updater::stateChanged, this, &UpdateNoticeState::refresh);
        connect(updater, &Updater::justUpdatedFromChanged, this, &UpdateNoticeState::refresh);
        // QPointers are already null when destroyed is emitted, so this refresh clears the banner
        // and the pill.
        connect(updater, &QObject::destroyed, this, &UpdateNoticeState::refresh);
    }
    Q_EMIT updaterChanged();
    refresh();
}

void UpdateNoticeState::refresh() {
    if (m_updater) {
        m_banner = UpdateNotices::banner(m_updater->state(), m_updater->currentVersion());
        m_pill = UpdateNotices::pill(m_updater->state(), m_updater->justUpdatedFrom(),
                                     m_updater->currentVersion());
    } else {
        m_banner = {};
        m_pill = {};
    }
    Q_EMIT contentChanged();
}

UpdateConfirmation& UpdateNoticeState::confirmation() {
    if (!m_confirmation) {
        // The clock is picked once, at the first confirmation call; a test clock set later does
        // not reach an existing confirmation.
        BootClock* clock = testClock() ? testClock().data() : BootClock::system();
        // Later, from the event loop: the view that asks may be on its way out.
        m_confirmation = std::make_unique<UpdateConfirmation>(clock, [this] {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Looks at the updater when the queued call runs, since it may have been
                    // replaced or destroyed in between.
                    if (m_updater) m_updater->dismissJustUpdated();
                },
                Qt::QueuedConnection);
        });
    }
    return *m_confirmation;
}

void UpdateNoticeState::confirmationShown() {
    confirmation().shown();
}

void UpdateNoticeState::confirmationGone() {
    confirmation().gone();
}

void UpdateNoticeState::confirmationClicked() {
    confirmation().clicked();
}

bool UpdateNoticeState::showInFolder() const {
    if (!m_updater) return false;
    const QUrl archive = m_updater->downloadedArchive();
    if (revealer()) return revealer()(archive);
    return ShowInFolder::show(archive);
}

void UpdateNoticeState::setClockForTesting(BootClock* clock) {
    testClock() = clock;
}

void UpdateNoticeState::setRevealerForTesting(Revealer revealer) {
    ::revealer() = std::move(revealer);
}
