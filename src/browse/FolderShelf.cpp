/*
 * Computes the look and wording of a folder card and carries out what the user does with it. The
 * free functions hold the geometry, date texts and filing rules; `FolderShelfViews` wraps them for
 * QML, turning structs into maps and supplying the store, the clock and the default locale.
 * Actions receive a folder's name, and those that need the folder itself look it up in the store
 * at that moment. A timer that rearms itself keeps `today` current, reading the same replaceable
 * clock as the freshness texts.
 */
#include "browse/FolderShelf.h"

#include "browse/ShadowImages.h"
#include "store/LibraryStore.h"

#include <QQmlEngine>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>

namespace FolderShelf {

namespace {

// Empty until a test sets it, in which case `now` falls back to the system clock. The
// function-local static is built on first use, so callers do not depend on static initialization
// order.
std::function<QDateTime()>& clock() {
    static std::function<QDateTime()> c;
    return c;
}

// Both string types hold UTF-16, so the buffer is reinterpreted without conversion. The length is
// passed because ICU's buffer need not be null-terminated, and QString copies the text, so the
// result outlives `s`.
QString fromUnicode(const icu::UnicodeString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

icu::UnicodeString toUnicode(const QString& s) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()), int32_t(s.size()));
}

} // namespace

double unit(double width) {
    return width * 14.0 / 160.0;
}

// At a width of 160 the unit is 14, giving a height of 240, a corner radius of 18.2 and a fan area
// 134.4 high.
Face face(double width) {
    const double u = unit(width);
    return Face{width, width * 1.5, 1.3 * u, 9.6 * u};
}

// Places lie evenly around zero, so one cover stands upright in the middle and two lean apart at
// -0.5 and 0.5. A count of zero or less gives an empty list: `offsets` then points at `three`, but
// the loop never runs.
QList<Cover> fan(double width, int count, bool hovered) {
    static const QList<double> one{0}, two{-0.5, 0.5}, three{-1, 0, 1};
    const int n = std::clamp(count, 0, 3);
    const QList<double>& offsets = n == 1 ? one : n == 2 ? two : three;
    const double u = unit(width);
    const double w = 5.9 * u, h = 1.5 * w;
    const double spread = hovered ? 5.9 * u : 5.5 * u;
    const double lift = hovered ? 0.8 * u : 0;
    const double tilt = hovered ? 7 : 5;
    const double areaHeight = face(width).fanHeight;
    QList<Cover> covers;
    for (int i = 0; i < n; ++i) {
        const double m = offsets[i];
        // Only place 0 counts as the middle; the ±0.5 places of a pair do not, so neither of the
        // two is raised and both get layer 2.
        const bool middle = std::abs(m) < 0.4;
        Cover c;
        c.offset = m;
        c.width = w;
        c.height = h;
        // Bottom-aligned and centred in the area, then moved.
        c.x = (width - w) / 2 + m * spread;
        // The 1.7u pushes covers below the area's bottom edge. At width 160 and at rest, a side
        // cover is 123.9 high with y = 134.4 - 123.9 + 23.8 = 34.3, so it ends 23.8 under the
        // edge; the middle one sits 12.6 higher, at 21.7.
        c.y = areaHeight - h + 1.7 * u - (middle ? 0.9 * u : 0) - lift;
        c.rotation = m * tilt;
        c.z = middle ? 3 : 2;
        covers.append(c);
    }
    return covers;
}

QString monthAndDay(QDate date, const QLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    // Qt names its C locale "C", which is no language, so US English is used for it.
    const icu::Locale where(locale == QLocale::c() ? "en_US" : locale.name().toUtf8().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> patterns(
        icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status)) return locale.toString(date, QStringLiteral("MMM d"));
    // "MMMd" is a skeleton, not a pattern: ICU returns the locale's own order and punctuation for
    // those fields. Each failed ICU step falls back to Qt's fixed "MMM d" order.
    const icu::UnicodeString pattern = patterns->getBestPattern(icu::UnicodeString("MMMd"), status);
    if (U_FAILURE(status)) return locale.toString(date, QStringLiteral("MMM d"));
    icu::SimpleDateFormat format(pattern, where, status);
    if (U_FAILURE(status)) return locale.toString(date, QStringLiteral("MMM d"));
    // The calendar date itself: noon of it in UTC, written in UTC.
    format.adoptTimeZone(icu::TimeZone::createTimeZone(toUnicode(QStringLiteral("UTC"))));
    // The formatter is set to UTC as well, so the machine's time zone cannot move the date to a
    // neighbouring day.
    const UDate at = UDate(QDateTime(date, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
    icu::UnicodeString out;
    format.format(at, out);
    return fromUnicode(out);
}

QString freshness(const std::optional<QDateTime>& newest, const QDateTime& now, const QLocale& locale) {
    if (!newest || !newest->isValid()) return QStringLiteral("Empty");
    const QDate added = newest->toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    // Counts calendar days, not spans of 24 hours: added at 23:50 and read at 00:10 is already
    // "Yesterday". A negative count, from a date ahead, falls into "Today".
    qint64 days = added.isValid() && today.isValid() ? added.daysTo(today) : 0;
    if (days < 1) return QStringLiteral("Today");
    if (days == 1) return QStringLiteral("Yesterday");
    if (days < 7) return QStringLiteral("%1d ago").arg(days);
    // Integer division keeps whole weeks: 13 days read "1w ago" and 29 days "4w ago".
    if (days < 30) return QStringLiteral("%1w ago").arg(days / 7);
    return monthAndDay(added, locale);
}

QStringList droppedStrings(const QString& ownTypeText, const QString& plainText) {
    if (!ownTypeText.isEmpty()) {
        // Empty lines are dropped, so own-type text made of nothing but line breaks gives an empty
        // list; the plain text is not consulted in that case.
        QStringList ids = ownTypeText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return ids;
    }
    if (!plainText.isEmpty()) return {plainText};
    return {};
}

std::optional<LibraryTag> folderNamed(const LibraryStore& store, const QString& name) {
    for (const LibraryTag& tag : store.tagStore().tags)
        if (tag.name == name) return tag;
    return std::nullopt;
}

int fileDropped(LibraryStore& store, const QString& folderName, const QStringList& strings) {
    int filed = 0;
    for (const QString& text : strings) {
        // Looked up again for every string, since filing the previous title changes the store;
        // once the folder is gone the rest cannot be filed either.
        const std::optional<LibraryTag> folder = folderNamed(store, folderName);
        if (!folder) break;
        const std::optional<MediaEntry> entry = store.entry(text);
        if (!entry) continue;
        // The store call below is a toggle, so a title already filed must be skipped here or the
        // drop would take it out of the folder.
        if (store.tagStore().assignments.value(entry->id).contains(folder->name)) continue;
        store.toggleTag(*folder, *entry);
        ++filed;
    }
    return filed;
}

void setClockForTesting(std::function<QDateTime()> c) {
    clock() = std::move(c);
}

QDateTime now() {
    return clock() ? clock()() : QDateTime::currentDateTime();
}

} // namespace FolderShelf

FolderShelfViews::FolderShelfViews(LibraryStore* store, QObject* parent)
    : QObject(parent), m_store(store), m_fanSpring(AnimationPreset::spring(0.55, 0.7, this)),
      m_today(FolderShelf::now().toLocalTime().date()) {
    m_midnight.setSingleShot(true);
    connect(&m_midnight, &QTimer::timeout, this, [this] {
        const QDate today = FolderShelf::now().toLocalTime().date();
        // The timer also fires before midnight, so the signal is sent only when the date really
        // differs.
        if (today != m_today) {
            m_today = today;
            Q_EMIT todayChanged();
        }
        scheduleMidnight();
    });
    scheduleMidnight();
}

FolderShelfViews* FolderShelfViews::create(QQmlEngine* engine, QJSEngine*) {
    // The provider is added once per engine, which takes ownership of it; a second create on the
    // same engine keeps the existing one.
    if (engine && !engine->imageProvider(QLatin1String(ShadowImages::providerID)))
        engine->addImageProvider(QLatin1String(ShadowImages::providerID), new ShadowImages);
    return new FolderShelfViews(LibraryStore::instance(), engine);
}

void FolderShelfViews::scheduleMidnight() {
    const QDateTime now = FolderShelf::now().toLocalTime();
    const QDateTime next(now.date().addDays(1), QTime(0, 0, 1));
    // The upper limit of one hour lets a changed clock or time zone be noticed before the computed
    // midnight. From 22:30:00 the wait of 5401 s is cut to 3600 s, and at 23:30:00 the timer is
    // set for the remaining 1801 s. The lower limit of one second prevents rapid refiring near the
    // target, which lies a second past midnight.
    const qint64 wait = std::clamp<qint64>(now.msecsTo(next), 1000, 3'600'000);
    m_midnight.start(int(wait));
}

QVariantMap FolderShelfViews::face(double width) {
    const FolderShelf::Face f = FolderShelf::face(width);
    return {{QStringLiteral("width"), f.width},
            {QStringLiteral("height"), f.height},
            {QStringLiteral("cornerRadius"), f.cornerRadius},
            {QStringLiteral("fanHeight"), f.fanHeight}};
}

QVariantList FolderShelfViews::fan(double width, int count, bool hovered) {
    QVariantList out;
    for (const FolderShelf::Cover& c : FolderShelf::fan(width, count, hovered))
        out.append(QVariantMap{{QStringLiteral("offset"), c.offset},
                               {QStringLiteral("x"), c.x},
                               {QStringLiteral("y"), c.y},
                               {QStringLiteral("width"), c.width},
                               {QStringLiteral("height"), c.height},
                               {QStringLiteral("rotation"), c.rotation},
                               {QStringLiteral("z"), c.z}});
    return out;
}

QString FolderShelfViews::freshness(const QDateTime& newest) const {
    // An invalid date from QML stands for a folder without titles and becomes nullopt, which reads
    // "Empty".
    return FolderShelf::freshness(newest.isValid() ? std::optional<QDateTime>(newest) : std::nullopt,
                                  FolderShelf::now(), QLocale());
}

bool FolderShelfViews::drop(const QString& folderName, const QString& ownTypeText, const QString& plainText) {
    const QStringList strings = FolderShelf::droppedStrings(ownTypeText, plainText);
    if (strings.isEmpty() || !m_store) return false;
    // Accepted at once; each string is filed on its own pass, after the drop has ended.
    QPointer<LibraryStore> store = m_store;
    // The store is the timer's context object, so pending filings are dropped if it is destroyed.
    // The folder travels by name and is resolved when each timer fires, so one deleted in the
    // meantime files nothing.
    for (const QString& text : strings) {
        QTimer::singleShot(0, store, [store, folderName, text] {
            if (store) FolderShelf::fileDropped(*store, folderName, {text});
        });
    }
    return true;
}

void FolderShelfViews::open(const QString& folderName) {
    if (!m_store) return;
    m_store->setSelectedEntryID(std::nullopt);
    m_store->setSearchText(QString());
    m_store->setShowingWishlist(false);
    m_store->setBrowseFilter(LibraryFilter::tag(folderName));
}

void FolderShelfViews::removeFromHome(const QString& folderName) {
    if (!m_store) return;
    if (const std::optional<LibraryTag> folder = FolderShelf::folderNamed(*m_store, folderName))
        m_store->togglePinned(*folder);
}

void FolderShelfViews::deleteFolder(const QString& folderName) {
    if (!m_store) return;
    if (const std::optional<LibraryTag> folder = FolderShelf::folderNamed(*m_store, folderName))
        m_store->deleteTag(*folder);
}
