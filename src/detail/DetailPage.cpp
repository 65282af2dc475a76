/*
 * Keeps the state behind a title's detail page and handles its scrolling. appear() and leave()
 * bracket a visit: they hide and restore the search field and start and stop the backdrop framing
 * pass, while update() recomputes the facts and restarts season and pass when the title changes.
 * ScrollProbe shows or hides the search field from the scroll position, and WheelOvershoot lets
 * the wheel pull content past its top before it settles back.
 */
#include "detail/DetailPage.h"

#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"
#include "store/LibraryStore.h"

#include <QWheelEvent>

#include <algorithm>

VANTILE_LOCAL_LOG(lcDetail, "detail")

namespace {

// Runs the store's framing pass for one title unless the page moved on before it started.
QCoro::Task<> focusBackdrop(QPointer<LibraryStore> store, MediaEntry entry, CancelToken cancel) {
    if (!store || cancel.isCancelled()) co_return;
    // The token is not passed on, so cancelling after this point does not stop the pass.
    co_await store->autoFocusBackdropIfNeeded(std::move(entry));
}

} // namespace

// ---- DetailPage

DetailPage::DetailPage(LibraryStore* store, QObject* parent)
    : EntryFacts(store, parent), m_store(EntryFacts::store()) {
    m_focusToken.cancel();
}

DetailPage::~DetailPage() {
    m_focusToken.cancel();
}

void DetailPage::setOnScreen(bool on) {
    m_presence.setOnScreen(on, [this] { Q_EMIT onScreenChanged(); });
}

void DetailPage::appear() {
    m_appeared = true;
    // Remembered so that update() can tell a refresh of this title, which keeps the chosen season,
    // from a switch to another.
    m_shownID = entry() ? entry()->id : QString();
    Q_EMIT seasonReset(m_defaultSeason);
    if (m_store) m_store->setShowsSearchField(false);
    startBackdropFocus();
}

void DetailPage::leave() {
    // A second leave(), or one without appear(), must not turn the search field back on.
    if (!m_appeared) return;
    m_appeared = false;
    stopBackdropFocus();
    if (m_store) m_store->setShowsSearchField(true);
}

void DetailPage::startBackdropFocus() {
    m_focusToken.cancel();
    m_focusToken = CancelToken();
    m_focusEntryID = entry() ? entry()->id : QString();
    Q_EMIT backdropFocusChanged();
    // With no title the id is already empty and signalled; there is just no pass to start.
    if (!entry()) return;
    startDetached(focusBackdrop(m_store, *entry(), m_focusToken), lcDetail());
}

void DetailPage::stopBackdropFocus() {
    m_focusToken.cancel();
    // The signal is sent only if a title was in focus, so repeated stops stay quiet.
    if (m_focusEntryID.isEmpty()) return;
    m_focusEntryID.clear();
    Q_EMIT backdropFocusChanged();
}

void DetailPage::update() {
    const std::optional<MediaEntry>& e = entry();
    m_isShow = e && e->kind == MediaKind::Show;
    m_isUnmatched = e && e->matchState == MatchState::Unmatched;
    m_hasCast = e && !e->cast.isEmpty();
    m_hasRelated = e && store() && !store()->related(*e, relatedLimit).isEmpty();
    m_missingMetadataDetail = e ? missingMetadataDetail(*e) : QString();
    m_defaultSeason = e && store() ? int(defaultSeason(*e, store()->watch())) : 1;

    // Handed another title while on screen: the page stays, with that title's default season
    // and tasks.
    if (!m_appeared || !e || e->id == m_shownID) return;
    // Set before the signal, so an update() triggered by a listener finds the same id and returns
    // instead of resetting again.
    m_shownID = e->id;
    Q_EMIT seasonReset(m_defaultSeason);
    startBackdropFocus();
}

qint64 DetailPage::defaultSeason(const MediaEntry& entry, const WatchState& watch) {
    // The episode to resume decides first. Otherwise seasons 0, 1, 2 give 1, a lone season 0 gives
    // 0, and an empty list gives 1.
    if (const std::optional<EpisodeInfo> target = watch.resumeTarget(entry)) return target->season;
    const QList<qint64> seasons = entry.seasons();
    const auto numbered = std::find_if(seasons.begin(), seasons.end(), [](qint64 s) { return s >= 1; });
    if (numbered != seasons.end()) return *numbered;
    if (!seasons.isEmpty()) return seasons.first();
    return 1;
}

QString DetailPage::missingMetadataDetail(const MediaEntry& entry) {
    return QStringLiteral("Vantile read this off disk as \u201C") + entry.parsedTitle +
           QStringLiteral("\u201D but couldn't find it in any source it searched, so there's no poster, "
                          "rating or episode guide for it.");
}

// ---- ScrollProbe

ScrollProbe::ScrollProbe(LibraryStore* store, QObject* parent)
    : QObject(parent), m_store(store ? store : LibraryStore::instance()) {}

void ScrollProbe::setPosition(qreal y) {
    if (y == m_position) return;
    m_position = y;
    Q_EMIT positionChanged();
    // The first position reported becomes the resting point, and later ones are measured from it:
    // baseline -50 and y -20 give d = 30.
    if (!m_baseline) {
        m_baseline = y;
        Q_EMIT baselineChanged();
    }
    if (!m_store) return;
    const double d = y - *m_baseline;
    // Asking the store for the field's present state keeps each scroll step from starting the
    // animation again. A d that passes neither limit leaves the field as it is.
    if (d > showAbove && !m_store->showsSearchField())
        m_store->setShowsSearchField(true, StoreEnums::Animation::Smooth);
    else if (d < hideBelow && m_store->showsSearchField())
        m_store->setShowsSearchField(false, StoreEnums::Animation::Smooth);
}

// ---- WheelOvershoot

WheelOvershoot::WheelOvershoot(QObject* parent) : QObject(parent) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(220);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        // Called by name because Flickable's C++ class is not part of Qt's public API.
        if (m_flickable) QMetaObject::invokeMethod(m_flickable, "returnToBounds");
    });
}

void WheelOvershoot::setFlickable(QQuickItem* item) {
    if (item == m_flickable) return;
    if (m_flickable) m_flickable->removeEventFilter(this);
    m_flickable = item;
    if (m_flickable) m_flickable->installEventFilter(this);
    Q_EMIT flickableChanged();
}

bool WheelOvershoot::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_flickable || event->type() != QEvent::Wheel) return false;
    // Pixel deltas are used as they come; a usual wheel notch of 120 angle units counts as 40
    // pixels.
    const auto* wheel = static_cast<QWheelEvent*>(event);
    // Positive: the content moves down (towards and past its top).
    double step = !wheel->pixelDelta().isNull() ? wheel->pixelDelta().y() : wheel->angleDelta().y() / 3.0;
    // The contentY at rest at the top. With originY 0 and topMargin 20 it is -20, so a contentY of
    // -50 is pulled by 30.
    const double top =
        m_flickable->property("originY").toDouble() - m_flickable->property("topMargin").toDouble();
    const double y = m_flickable->property("contentY").toDouble();
    const double pulled = top - y;
    // Half a pixel of slack absorbs rounding. Content scrolled further down, or at the top and
    // moving down, is left to the Flickable's own wheel handling.
    if (step == 0 || pulled < -0.5) return false;
    if (pulled <= 0.5 && step < 0) return false;
    // At the top pulling on, or already pulled: the wheel moves the content itself.
    const double next = step > 0 ? std::min(maximum, std::max(pulled, 0.0) + step * resistance)
                                 : std::max(0.0, pulled + step);
    // Pulling is damped and capped, while going back is one to one and stops at the top: pulled 30
    // with step -40 gives 0, and the other 10 are dropped.
    m_flickable->setProperty("contentY", top - next);
    // Restarted by each handled event, so the content returns 220 ms after the last one.
    m_settle.start();
    event->accept();
    return true;
}
