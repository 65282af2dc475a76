#include <QtQml/qqmlextensionplugin.h>

// The ticket's module beside those the shared main (tests/browse/views/main.cpp) imports.
Q_IMPORT_QML_PLUGIN(Vantile_TicketPlugin)
