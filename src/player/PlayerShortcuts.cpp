/*
 * Turns a key press into a player action in two tables: one for Shift alone, which knows just the
 * left and right arrows, and one for no modifier. Other combinations give none.
 */
#include "player/PlayerShortcuts.h"

std::optional<PlayerShortcut> playerShortcut(int key, Qt::KeyboardModifiers modifiers) {
    // The keypad flag is dropped first because arrows on the keypad carry it and would otherwise
    // match neither table. Keypad Left with Shift thus gives Back60, while Ctrl+Shift+Left gives
    // none.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    if (held == Qt::ShiftModifier) {
        switch (key) {
        case Qt::Key_Left:
            return PlayerShortcut::Back60;
        case Qt::Key_Right:
            return PlayerShortcut::Forward60;
        default:
            return std::nullopt;
        }
    }
    if (held != Qt::NoModifier) return std::nullopt;
    switch (key) {
    case Qt::Key_Space:
        return PlayerShortcut::TogglePlay;
    case Qt::Key_Left:
        return PlayerShortcut::Back10;
    case Qt::Key_Right:
        return PlayerShortcut::Forward10;
    case Qt::Key_J:
        return PlayerShortcut::Back10;
    case Qt::Key_L:
        return PlayerShortcut::Forward10;
    case Qt::Key_K:
        return PlayerShortcut::TogglePlay;
    case Qt::Key_Up:
        return PlayerShortcut::VolumeUp;
    case Qt::Key_Down:
        return PlayerShortcut::VolumeDown;
    case Qt::Key_M:
        return PlayerShortcut::ToggleMute;
    case Qt::Key_C:
        return PlayerShortcut::CycleCrop;
    case Qt::Key_F:
        return PlayerShortcut::ToggleFullScreen;
    default:
        return std::nullopt;
    }
}
