#pragma once

// vantile-app does not link libmpv: the functions of its client and render interfaces the player
// calls are defined in MpvLibrary.cpp, which loads the library the first time one of them is
// called (or when loadInBackground() is asked to), so a start that plays nothing does not load
// it and its many libraries.
namespace MpvLibrary {

// Loads libmpv on a worker thread, so that the first call finds it loaded.
void loadInBackground();

} // namespace MpvLibrary
