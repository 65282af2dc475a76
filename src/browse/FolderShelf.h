#pragma once

#include "design/Motion.h"
#include "models/Library.h"
#include "models/Tag.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class LibraryStore;
class QJSEngine;
class QQmlEngine;

// The rules of a pinned folder's card on Home: its measures, all in the card unit
// u = width × 14 / 160, the fan of its newest posters, the freshness text and what a drop on it
// files.
namespace FolderShelf {

double unit(double width);

// The card's face and the area of the fan at its bottom.
struct Face {
    double width = 0;
    double height = 0;       // 1.5 × width
    double cornerRadius = 0; // 1.3u
    double fanHeight = 0;    // 9.6u, bottom-aligned in the face
};
Face face(double width);

// One poster of the fan, in the fan area's coordinates (origin at its top left, y downward):
// its frame before rotation, the rotation in degrees (clockwise) about the frame's bottom centre,
// and its layer order (the raised middle poster above the others; equal orders draw in cover
// order).
struct Cover {
    double offset = 0; // the fan place: -1 ... 1
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double rotation = 0;
    int z = 0;
};
// The first min(count, 3) covers, newest first, at rest or hovered.
QList<Cover> fan(double width, int count, bool hovered);

// How recently the folder gained a title, from the newest added date of its titles (none:
// "Empty"): calendar days between the local dates of `newest` and `now`; "Today" (also for a
// date ahead), "Yesterday", "3d ago", "2w ago", and from 30 days on the month and day in
// `locale`'s own order with the abbreviated month name, without the year.
QString freshness(const std::optional<QDateTime>& newest, const QDateTime& now, const QLocale& locale);
// The abbreviated month and day of a date, as `locale` writes them ("Mar 5" in US English).
QString monthAndDay(QDate date, const QLocale& locale);

// The strings a drop carries, each as it came: under our own type one id a line (a drag of
// several titles), else the plain text as one string. None for a drop without either.
QStringList droppedStrings(const QString& ownTypeText, const QString& plainText);
// Files into the folder of that name (as the store holds it) each title whose id is one of
// `strings` exactly and which is not in the folder yet, one store call (and save) per title;
// the number filed. A title already in the folder stays there.
int fileDropped(LibraryStore& store, const QString& folderName, const QStringList& strings);

// The folder of that name as the store holds it now.
std::optional<LibraryTag> folderNamed(const LibraryStore& store, const QString& name);

// The time the freshness texts count from (tests set their own; empty: the system clock).
void setClockForTesting(std::function<QDateTime()> clock);
QDateTime now();

} // namespace FolderShelf

// The folder card's rules and actions for QML, over the application's store.
//
// In QML it is the singleton FolderShelf of Vantile.Library.
class FolderShelfViews : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(FolderShelf)
    QML_SINGLETON
    // The local date today; changes just after midnight, so freshness texts bound to it turn.
    Q_PROPERTY(QDate today READ today NOTIFY todayChanged)
    // The fan's spring: response 0.55 s, damping fraction 0.7.
    Q_PROPERTY(AnimationPreset* fanSpring READ fanSpring CONSTANT)

public:
    explicit FolderShelfViews(LibraryStore* store, QObject* parent = nullptr);
    static FolderShelfViews* create(QQmlEngine* engine, QJSEngine*);

    QDate today() const { return m_today; }
    AnimationPreset* fanSpring() const { return m_fanSpring; }

    Q_INVOKABLE static double unit(double width) { return FolderShelf::unit(width); }
    // {width, height, cornerRadius, fanHeight}.
    Q_INVOKABLE static QVariantMap face(double width);
    // A list of {offset, x, y, width, height, rotation, z}.
    Q_INVOKABLE static QVariantList fan(double width, int count, bool hovered);
    // The freshness text of a newest added date (invalid: the folder is empty).
    Q_INVOKABLE QString freshness(const QDateTime& newest) const;

    // A drop of our own type's text and the plain text on the folder's card: true (accepted)
    // when it carries anything; the titles are filed on the next pass of the event loop.
    Q_INVOKABLE bool drop(const QString& folderName, const QString& ownTypeText, const QString& plainText);
    // The folder's page, in the order: no title, no search, no wishlist, the folder's filter.
    Q_INVOKABLE void open(const QString& folderName);
    // Takes the folder off Home.
    Q_INVOKABLE void removeFromHome(const QString& folderName);
    // Deletes the folder, its pin and its filings.
    Q_INVOKABLE void deleteFolder(const QString& folderName);

Q_SIGNALS:
    void todayChanged();

private:
    void scheduleMidnight();

    QPointer<LibraryStore> m_store;
    AnimationPreset* m_fanSpring = nullptr;
    QDate m_today;
    QTimer m_midnight;
};
