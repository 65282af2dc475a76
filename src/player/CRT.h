#pragma once

#include <QList>
#include <QString>

#include <utility>

// The display switches for driving a cathode-ray-tube screen. Each is a user default, read the
// first time it is used and fixed for the rest of the process; the four are read independently.
namespace CRT {

// "crtLayout": the 4:3 layout with large, high-contrast type.
bool layout();
// "crtVideo": the default crop becomes zoom-to-4:3 when no default crop is stored.
bool video();
// "crtSDVideo": standard-definition colour output; every new engine gets sdVideoOptions().
bool sdVideo();
// "crtInterlaceSafe": no hairlines and no fast movement.
bool interlaceSafe();

// The engine options of standard-definition output, in the order they are set: gamma 2.2,
// BT.601 525-line primaries, limited 16-235 levels.
const QList<std::pair<QString, QString>>& sdVideoOptions();

} // namespace CRT
