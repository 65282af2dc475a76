#pragma once

#include "app/VantilePlexApp.h"

// The application's services for a test: the update feed and the ticket service on a loopback
// port where nothing listens, so a test never reaches the product's real service.
inline VantilePlexApp::Services offlineServices() {
    VantilePlexApp::Services services;
    services.updater.feedAddress = QUrl(QStringLiteral("http://127.0.0.1:9/appcast.json"));
    services.ticket.serviceAddress = QUrl(QStringLiteral("http://127.0.0.1:9"));
    return services;
}
