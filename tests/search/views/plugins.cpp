#include <QtQml/qqmlextensionplugin.h>

// The search and wishlist pages' module beside those the shared main (tests/browse/views/main.cpp)
// imports.
Q_IMPORT_QML_PLUGIN(Vantile_SearchPlugin)
