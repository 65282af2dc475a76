#include <QtQml/qqmlextensionplugin.h>

// The main window's modules beside those the shared main (tests/browse/views/main.cpp) imports.
Q_IMPORT_QML_PLUGIN(Vantile_DetailPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_SearchPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_AppPlugin)
