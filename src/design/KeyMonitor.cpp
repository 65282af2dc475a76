#include "design/KeyMonitor.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJSEngine>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace {

// An item is on screen while it is in a window and visible there.
bool onScreen(const QQuickItem* item) {
    return item->window() && item->isVisible();
}

bool install(QObject* monitor, bool& installed, bool wanted) {
    if (wanted == installed) return false;
    if (wanted)
        QCoreApplication::instance()->installEventFilter(monitor);
    else
        QCoreApplication::instance()->removeEventFilter(monitor);
    installed = wanted;
    return true;
}

} // namespace

std::optional<NavigationKey> NavigationKey::fromQtKey(int key) {
    NavigationKey made;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        made.isReturn = true;
        break;
    case Qt::Key_Escape:
        made.isEscape = true;
        break;
    case Qt::Key_Left:
        made.direction = NavigationDirection::Left;
        break;
    case Qt::Key_Right:
        made.direction = NavigationDirection::Right;
        break;
    case Qt::Key_Down:
        made.direction = NavigationDirection::Down;
        break;
    case Qt::Key_Up:
        made.direction = NavigationDirection::Up;
        break;
    default:
        return std::nullopt;
    }
    return made;
}

KeyMonitor::KeyMonitor(QQuickItem* parent) : QQuickItem(parent) {}

KeyMonitor::~KeyMonitor() {
    if (m_installed && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

void KeyMonitor::setHandler(const QJSValue& handler) {
    m_handler = handler;
    Q_EMIT handlerChanged();
}

void KeyMonitor::componentComplete() {
    QQuickItem::componentComplete();
    updateInstallation();
}

void KeyMonitor::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemVisibleHasChanged) updateInstallation();
}

void KeyMonitor::updateInstallation() {
    if (!isComponentComplete() || !QCoreApplication::instance()) return;
    if (install(this, m_installed, onScreen(this))) Q_EMIT installedChanged();
}

bool KeyMonitor::showsPopup(const QQuickWindow* window, const QQuickItem* inside) {
    // Open popups live in the window's overlay layer, a child of its content item; each one's
    // item there belongs to its popup object.
    if (!window || !window->contentItem()) return false;
    for (const QQuickItem* child : window->contentItem()->childItems()) {
        if (!child->inherits("QQuickOverlay")) continue;
        for (const QQuickItem* layer : child->childItems()) {
            if (!layer->isVisible()) continue;
            if (layer->parent() && layer->parent()->inherits("QQuickToolTip")) continue;
            if (inside && (layer == inside || layer->isAncestorOf(inside))) continue;
            return true;
        }
    }
    return false;
}

bool KeyMonitor::editsText(const QWindow* window) {
    const QObject* focus = window ? window->focusObject() : nullptr;
    return focus && (focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit"));
}

bool KeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    // Every key press reaches the application filter several times (window, then items): the
    // window's turn decides. A press is first offered to the window as a shortcut override,
    // before the window's shortcuts see it: the handler answers then, so that a key it uses
    // (Escape clearing the cursor) does not also trigger a shortcut of the same key, and the
    // press that follows gets the same answer without asking the handler again.
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWindowType())
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyPress && m_offered && m_offered->key == keyEvent->key()) {
        const bool used = m_offered->used;
        m_offered.reset();
        return used;
    }
    m_offered.reset();
    auto* target = static_cast<QWindow*>(watched);
    if (target->objectName() == QLatin1String(playerWindowName)) return false;
    if (editsText(target)) return false;
    // Only the page's own window, while it is the active one and nothing sits over the page.
    QQuickWindow* own = window();
    if (!own || target != own || QGuiApplication::focusWindow() != own) return false;
    if (QGuiApplication::modalWindow() || showsPopup(own)) return false;
    const std::optional<NavigationKey> key = NavigationKey::fromQtKey(keyEvent->key());
    if (!key) return false;
    const bool used = call(*key);
    if (type == QEvent::ShortcutOverride) {
        m_offered = Offered{keyEvent->key(), used};
        // Accepted, no shortcut takes the key and the press is delivered to the window next.
        if (used) keyEvent->accept();
    }
    return used;
}

bool KeyMonitor::call(const NavigationKey& key) {
    if (m_native) return m_native(key);
    if (!m_handler.isCallable()) return false;
    QJSEngine* engine = qjsEngine(this);
    if (!engine) return false;
    const QJSValue result = m_handler.call({engine->toScriptValue(key)});
    return result.isBool() && result.toBool();
}

MouseMoveMonitor::MouseMoveMonitor(QQuickItem* parent) : QQuickItem(parent) {}

MouseMoveMonitor::~MouseMoveMonitor() {
    if (m_installed && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

void MouseMoveMonitor::componentComplete() {
    QQuickItem::componentComplete();
    updateInstallation();
}

void MouseMoveMonitor::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemVisibleHasChanged) updateInstallation();
}

void MouseMoveMonitor::updateInstallation() {
    if (!isComponentComplete() || !QCoreApplication::instance()) return;
    if (install(this, m_installed, onScreen(this))) Q_EMIT installedChanged();
}

bool MouseMoveMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseMove || !watched->isWindowType()) return false;
    if (watched->objectName() != QLatin1String(KeyMonitor::playerWindowName)) return false;
    const auto* move = static_cast<QMouseEvent*>(event);
    const bool dragging = move->buttons().testFlag(Qt::LeftButton);
    if (move->buttons() != Qt::NoButton && !dragging) return false;
    if (!dragging && m_last == move->globalPosition()) return false;
    m_last = move->globalPosition();
    Q_EMIT moved(move->position());
    return false;
}
