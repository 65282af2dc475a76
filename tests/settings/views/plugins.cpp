#include <QtQml/qqmlextensionplugin.h>

// The settings window's module beside those the shared main (tests/browse/views/main.cpp) imports.
Q_IMPORT_QML_PLUGIN(Vantile_TicketPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_SettingsPlugin)
