/*
 * Passes the desktop's colour scheme to the store, the store's resulting appearance to Theme, and
 * the Reduce Motion watcher to Motion.
 */
#include "app/DesktopAppearance.h"

#include "design/Motion.h"
#include "design/Theme.h"
#include "platform/ColorScheme.h"
#include "platform/ReduceMotion.h"
#include "store/LibraryStore.h"

DesktopAppearance::DesktopAppearance(LibraryStore& store, QObject* parent)
    : QObject(parent), m_store(store) {}

void DesktopAppearance::start() {
    // The pointer doubles as the mark that start() has run.
    if (m_colorScheme) return;
    m_colorScheme = new ColorScheme(this);
    connect(m_colorScheme, &ColorScheme::preferenceChanged, this,
            [this] { m_store.setDesktopPrefersDark(m_colorScheme->prefersDark()); });
    connect(&m_store, &LibraryStore::appearsDarkChanged, this,
            [this] { Theme::instance()->setDark(m_store.appearsDark()); });
    // Theme takes the store's present value at once instead of waiting for a signal.
    Theme::instance()->setDark(m_store.appearsDark());
    m_colorScheme->start();

    m_reduceMotion = new ReduceMotion(this);
    m_reduceMotion->start();
    Motion::instance()->followDesktop(m_reduceMotion);
}
