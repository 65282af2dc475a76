#pragma once

#include <QJSValue>
#include <QPointF>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QWindow;

// The arrow a navigation key carries: NavigationDirection.Left ... in QML.
namespace NavigationDirection {
Q_NAMESPACE
QML_ELEMENT
enum Direction { Left, Right, Up, Down };
Q_ENUM_NS(Direction)
} // namespace NavigationDirection

// One key of the library pages' card cursor: an arrow, Return (or keypad Enter), or Escape.
// In QML: key.hasDirection, key.direction, key.isReturn, key.isEscape.
class NavigationKey {
    Q_GADGET
    QML_VALUE_TYPE(navigationKey)
    Q_PROPERTY(bool hasDirection READ hasDirection CONSTANT)
    Q_PROPERTY(NavigationDirection::Direction direction READ directionValue CONSTANT)
    Q_PROPERTY(bool isReturn MEMBER isReturn CONSTANT)
    Q_PROPERTY(bool isEscape MEMBER isEscape CONSTANT)
public:
    std::optional<NavigationDirection::Direction> direction;
    bool isReturn = false;
    bool isEscape = false;

    // The key a Qt key code stands for; none for any other key. Modifiers do not matter.
    static std::optional<NavigationKey> fromQtKey(int key);

    bool hasDirection() const { return direction.has_value(); }
    NavigationDirection::Direction directionValue() const {
        return direction.value_or(NavigationDirection::Left);
    }

    friend bool operator==(const NavigationKey&, const NavigationKey&) = default;
};

// Turns key presses into navigation keys while it is on screen, for the page it sits in:
//
//     KeyMonitor { handler: key => page.move(key) }   // true: the key was used
//
// It watches every key press of the application before it is delivered and calls the handler
// only for one in its own window while that window is active, with no text field focused, no
// popup (menu, dialog, sheet) open in it and no modal window up; never for the player window
// (the one named playerWindowName). A key the handler uses goes no further, to no shortcut
// either.
class KeyMonitor : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QJSValue handler READ handler WRITE setHandler NOTIFY handlerChanged)
    Q_PROPERTY(bool installed READ installed NOTIFY installedChanged)
public:
    // The player window's object name.
    static constexpr const char* playerWindowName = "vantile.player";

    explicit KeyMonitor(QQuickItem* parent = nullptr);
    ~KeyMonitor() override;

    QJSValue handler() const { return m_handler; }
    void setHandler(const QJSValue& handler);
    // A handler from C++ (tests); it takes the place of the QML one.
    void setHandler(std::function<bool(const NavigationKey&)> handler) { m_native = std::move(handler); }

    bool installed() const { return m_installed; }

    // Whether a window shows a popup of Qt Quick Controls (menu, dialog, drawer ...). Tooltips do
    // not count, nor the popup that holds `inside` when one is given.
    static bool showsPopup(const QQuickWindow* window, const QQuickItem* inside = nullptr);
    // Whether the focused item of a window takes text.
    static bool editsText(const QWindow* window);

Q_SIGNALS:
    void handlerChanged();
    void installedChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void componentComplete() override;

private:
    void updateInstallation();
    bool call(const NavigationKey& key);

    QJSValue m_handler;
    std::function<bool(const NavigationKey&)> m_native;
    bool m_installed = false;
    // The shortcut override the handler answered, whose press is still to come.
    struct Offered {
        int key;
        bool used;
    };
    std::optional<Offered> m_offered;
};

// Reports the pointer's movements over the player window (moving, or dragging with the left
// button) while it is on screen, in the window's coordinates (origin at the top left). A move
// event that finds the pointer where the last one left it is no movement and is not reported
// (the pointer resting while the window changes under it). Events are never held back; other
// windows are not reported.
//
//     MouseMoveMonitor { onMoved: position => transport.reveal() }
class MouseMoveMonitor : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool installed READ installed NOTIFY installedChanged)
public:
    explicit MouseMoveMonitor(QQuickItem* parent = nullptr);
    ~MouseMoveMonitor() override;

    bool installed() const { return m_installed; }

Q_SIGNALS:
    void moved(QPointF position);
    void installedChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void componentComplete() override;

private:
    void updateInstallation();
    bool m_installed = false;
    // Where on the screen the last reported move left the pointer.
    std::optional<QPointF> m_last;
};
