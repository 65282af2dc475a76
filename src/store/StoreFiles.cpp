#include "store/StoreFiles.h"

#include "library/Persistence.h"

StoreFiles::~StoreFiles() { flush(); }

void StoreFiles::saveWatch(const WatchState& state) { (void)Persistence::save(state); }

void StoreFiles::saveTags(const TagStore& tags) { (void)Persistence::save(tags); }

void StoreFiles::flush() { Persistence::flush(); }
