#include "design/HelpTip.h"

#include "design/KeyMonitor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>

HelpTipGate::HelpTipGate(QObject* parent) : QObject(parent) {}

HelpTipGate::~HelpTipGate() {
    unwatch();
    filter(false);
}

void HelpTipGate::setItem(QQuickItem* item) {
    if (m_item == item) return;
    m_item = item;
    Q_EMIT itemChanged();
    if (m_hovered) watch();
    update();
}

void HelpTipGate::setHovered(bool hovered) {
    if (m_hovered == hovered) return;
    m_hovered = hovered;
    Q_EMIT hoveredChanged();
    if (hovered) {
        watch();
    } else {
        m_pressed = false;
        unwatch();
    }
    filter(hovered);
    update();
}

bool HelpTipGate::onScreen(const QQuickItem* item) {
    if (!item || !item->window()) return false;
    for (const QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || !i->isEnabled() || i->opacity() < 0.01) return false;
    return true;
}

void HelpTipGate::watch() {
    unwatch();
    if (!m_item) return;
    const auto changed = [this] { update(); };
    // A move to another parent or window changes what is watched.
    const auto rewatch = [this] {
        if (!m_hovered) return;
        watch();
        update();
    };
    for (QQuickItem* i = m_item; i; i = i->parentItem()) {
        m_watches << connect(i, &QQuickItem::visibleChanged, this, changed)
                  << connect(i, &QQuickItem::enabledChanged, this, changed)
                  << connect(i, &QQuickItem::opacityChanged, this, changed)
                  << connect(i, &QQuickItem::parentChanged, this, rewatch, Qt::QueuedConnection);
    }
    m_watches << connect(m_item, &QQuickItem::windowChanged, this, rewatch, Qt::QueuedConnection);
    // Popups open and close in the window's overlay layer, made when the first one is.
    if (QQuickWindow* window = m_item->window()) {
        QQuickItem* content = window->contentItem();
        m_watches << connect(content, &QQuickItem::childrenChanged, this, rewatch, Qt::QueuedConnection);
        for (QQuickItem* layer : content->childItems()) {
            if (!layer->inherits("QQuickOverlay")) continue;
            m_watches << connect(layer, &QQuickItem::childrenChanged, this, rewatch);
            for (QQuickItem* popup : layer->childItems())
                m_watches << connect(popup, &QQuickItem::visibleChanged, this, changed);
        }
    }
}

void HelpTipGate::unwatch() {
    for (const QMetaObject::Connection& c : std::as_const(m_watches))
        disconnect(c);
    m_watches.clear();
}

void HelpTipGate::filter(bool on) {
    QCoreApplication* app = QCoreApplication::instance();
    if (on == m_filtering || !app) return;
    if (on)
        app->installEventFilter(this);
    else
        app->removeEventFilter(this);
    m_filtering = on;
}

void HelpTipGate::update() {
    QQuickWindow* window = m_item ? m_item->window() : nullptr;
    const bool open = m_hovered && !m_pressed && onScreen(m_item) && !KeyMonitor::showsPopup(window, m_item);
    if (open == m_open) return;
    m_open = open;
    Q_EMIT openChanged();
}

bool HelpTipGate::eventFilter(QObject* watched, QEvent* event) {
    // Each event reaches the application's filters again for the items it goes to: the window's
    // turn is enough.
    if (!m_item || watched != m_item->window()) return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
            return false;
        default:
            break;
        }
        [[fallthrough]];
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        m_pressed = true;
        update();
        break;
    default:
        break;
    }
    return false;
}
