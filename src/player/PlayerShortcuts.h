#pragma once

#include <Qt>

#include <optional>

// The player window's keys.
enum class PlayerShortcut {
    TogglePlay,
    Back10,
    Forward10,
    Back60,
    Forward60,
    VolumeUp,
    VolumeDown,
    ToggleMute,
    CycleCrop,
    ToggleFullScreen,
};

// The action of a key with exactly these modifiers (the keypad flag aside), or none.
std::optional<PlayerShortcut> playerShortcut(int key, Qt::KeyboardModifiers modifiers);
