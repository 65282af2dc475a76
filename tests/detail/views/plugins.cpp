#include <QtQml/qqmlextensionplugin.h>

// The detail page's module beside those the shared main (tests/browse/views/main.cpp) imports.
Q_IMPORT_QML_PLUGIN(Vantile_DetailPlugin)
