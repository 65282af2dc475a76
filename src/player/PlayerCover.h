#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// What the main window's views read of the application's player window: whether it is up in
// front of them (PlayerWindowController::coversMainWindow of the shared controller).
class PlayerCover : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool coversMainWindow READ coversMainWindow NOTIFY coversMainWindowChanged)
public:
    explicit PlayerCover(QObject* parent = nullptr);
    static PlayerCover* create(QQmlEngine*, QJSEngine*);

    bool coversMainWindow() const;

Q_SIGNALS:
    void coversMainWindowChanged();
};
