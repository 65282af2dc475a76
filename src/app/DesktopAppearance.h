#pragma once

#include <QObject>

class ColorScheme;
class LibraryStore;
class ReduceMotion;

// The desktop's appearance settings in the application, in one place: its colour scheme goes
// to the store (for the user's system choice) and the appearance in force to Theme; its Reduce
// Motion setting goes to Motion. Both are followed from start() on; the desktop answers later.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    explicit DesktopAppearance(LibraryStore& store, QObject* parent = nullptr);

    // Later calls do nothing.
    void start();

private:
    LibraryStore& m_store;
    ColorScheme* m_colorScheme = nullptr;
    ReduceMotion* m_reduceMotion = nullptr;
};
