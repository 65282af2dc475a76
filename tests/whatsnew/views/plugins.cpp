#include <QtQml/qqmlextensionplugin.h>

// The modules of the main window beside those the shared main (tests/browse/views/main.cpp)
// imports: the sheet is one of its views.
Q_IMPORT_QML_PLUGIN(Vantile_DetailPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_SearchPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_SettingsPlugin)
#ifdef VANTILE_HAS_PLAYER
Q_IMPORT_QML_PLUGIN(Vantile_PlayerPlugin)
#endif
Q_IMPORT_QML_PLUGIN(Vantile_AppPlugin)
