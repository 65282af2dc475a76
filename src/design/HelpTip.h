#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Decides whether a control's help text (HelpTip in Vantile.Design) is up: while the pointer
// hovers the control, and only while the control is on screen (visible, enabled and not faded
// out, up to the window's root), no menu, dialog or other popup is open in its window (besides
// the one it sits in), and nothing was pressed since the pointer came: a mouse button, the
// wheel or a key (other than a modifier) puts the help away until the pointer leaves and comes
// back. It watches the control and its window only while hovered.
class HelpTipGate : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool open READ open NOTIFY openChanged)
public:
    explicit HelpTipGate(QObject* parent = nullptr);
    ~HelpTipGate() override;

    QQuickItem* item() const { return m_item; }
    void setItem(QQuickItem* item);
    bool hovered() const { return m_hovered; }
    void setHovered(bool hovered);
    bool open() const { return m_open; }

    // Whether an item and every item above it are visible, enabled and not transparent.
    static bool onScreen(const QQuickItem* item);

Q_SIGNALS:
    void itemChanged();
    void hoveredChanged();
    void openChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch();
    void unwatch();
    // The application's events, for presses in the control's window.
    void filter(bool on);
    void update();

    QPointer<QQuickItem> m_item;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_open = false;
    bool m_filtering = false;
    QList<QMetaObject::Connection> m_watches;
};
