#pragma once

// The arrivals page's web engine starts with the first arrivals box that loads its web view (the
// web engine's QML module loads the engine then), not with the program. For that the contexts
// Qt Quick draws with must be shared OpenGL ones from the start: set here, with the engine's
// sandbox setting, before the QGuiApplication is made.
namespace ArrivalWebEngine {

void prepareBeforeApplication();

} // namespace ArrivalWebEngine
