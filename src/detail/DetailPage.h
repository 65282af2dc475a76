#pragma once

#include "browse/ScreenPresence.h"
#include "detail/EntryFacts.h"
#include "models/Cancellation.h"
#include "models/Watch.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The rules of the detail page as a whole: which sections a title has, the season the page
// selects first, and what the page does when it comes on screen, leaves it or is handed another
// title while it stays: it hides the header's search field while on screen and runs the
// backdrop-focus task for the title it shows.
class DetailPage : public EntryFacts, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY onScreenChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool isShow READ isShow NOTIFY changed)
    Q_PROPERTY(bool isUnmatched READ isUnmatched NOTIFY changed)
    Q_PROPERTY(bool hasCast READ hasCast NOTIFY changed)
    Q_PROPERTY(bool hasRelated READ hasRelated NOTIFY changed)
    Q_PROPERTY(QString missingMetadataDetail READ missingMetadataDetail NOTIFY changed)
    Q_PROPERTY(int defaultSeason READ defaultSeason NOTIFY changed)
    Q_PROPERTY(QString backdropFocusEntryID READ backdropFocusEntryID NOTIFY backdropFocusChanged)
public:
    // How many related titles the page asks the store for.
    static constexpr int relatedLimit = 14;

    explicit DetailPage(LibraryStore* store = nullptr, QObject* parent = nullptr);
    ~DetailPage() override;

    bool onScreen() const { return m_presence.onScreen(); }
    void setOnScreen(bool on);

    // The display title.
    QString title() const { return entry() ? entry()->displayTitle() : QString(); }
    bool isShow() const { return m_isShow; }
    bool isUnmatched() const { return m_isUnmatched; }
    bool hasCast() const { return m_hasCast; }
    bool hasRelated() const { return m_hasRelated; }
    QString missingMetadataDetail() const { return m_missingMetadataDetail; }
    int defaultSeason() const { return m_defaultSeason; }

    // The title the running backdrop-focus task was started for (empty while none runs), and
    // its token, cancelled when the page moves to another title or leaves the screen.
    QString backdropFocusEntryID() const { return m_focusEntryID; }
    const CancelToken& backdropFocusToken() const { return m_focusToken; }

    // The season a title's page opens on: the resume target's season, else the first season
    // from 1 up, else the first season (0 when only specials exist), else 1.
    static qint64 defaultSeason(const MediaEntry& entry, const WatchState& watch);
    // The missing-metadata notice's detail, as plain text.
    static QString missingMetadataDetail(const MediaEntry& entry);

    void classBegin() override { m_presence.classBegin(); }
    void componentComplete() override { m_presence.componentComplete(); }

Q_SIGNALS:
    void onScreenChanged();
    void backdropFocusChanged();
    // The page selects `season`: on coming on screen and when handed another title.
    void seasonReset(int season);

protected:
    void update() override;

private:
    void appear();
    void leave();
    void startBackdropFocus();
    void stopBackdropFocus();

    ScreenPresence m_presence{[this] { appear(); }, [this] { leave(); }};
    bool m_appeared = false;
    // The title the page showed when it last came on screen or was handed a title.
    QString m_shownID;

    bool m_isShow = false;
    bool m_isUnmatched = false;
    bool m_hasCast = false;
    bool m_hasRelated = false;
    QString m_missingMetadataDetail;
    int m_defaultSeason = 1;

    // The store, cleared should it go before the page (a page leaves as it is destroyed).
    QPointer<LibraryStore> m_store;
    CancelToken m_focusToken;
    QString m_focusEntryID;
};

// The page's scroll probe: fed the top of the content against the top of the view (positive
// while the content is pulled below its top), it shows the header's search field when a reading
// lies more than 60 above the first reading and hides it when one lies more than 80 below. Only
// changes count: the value the probe starts with is not a reading.
class ScrollProbe : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(bool hasBaseline READ hasBaseline NOTIFY baselineChanged)
    Q_PROPERTY(qreal baseline READ baselineValue NOTIFY baselineChanged)
public:
    static constexpr double showAbove = 60;
    static constexpr double hideBelow = -80;

    // `store` null: the application's store.
    explicit ScrollProbe(LibraryStore* store = nullptr, QObject* parent = nullptr);

    qreal position() const { return m_position; }
    void setPosition(qreal y);
    bool hasBaseline() const { return m_baseline.has_value(); }
    qreal baselineValue() const { return m_baseline.value_or(0); }

Q_SIGNALS:
    void positionChanged();
    void baselineChanged();

private:
    QPointer<LibraryStore> m_store;
    qreal m_position = 0;
    std::optional<qreal> m_baseline;
};

// Lets the wheel (and the touchpad, which arrives as wheel events) pull a Flickable's content
// below its top, as dragging does, and lets it settle back shortly after the last event.
class WheelOvershoot : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
public:
    // The farthest the content is pulled, and the share of a wheel step that pulls it.
    static constexpr double maximum = 160;
    static constexpr double resistance = 0.5;

    explicit WheelOvershoot(QObject* parent = nullptr);

    QQuickItem* flickable() const { return m_flickable; }
    void setFlickable(QQuickItem* item);

Q_SIGNALS:
    void flickableChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QQuickItem> m_flickable;
    QTimer m_settle;
};
