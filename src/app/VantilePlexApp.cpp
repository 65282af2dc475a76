/*
 * Builds the application's long-lived objects, wires them together, and shows the main window. The
 * constructor makes the store and the services first, then the navigation and the shell that point
 * to them, and publishes the instances QML uses. showMainWindow() loads the QML into an engine,
 * taking the one compiled ahead if there is one, and the window's first appearance starts the
 * start-up task. The destructor takes things down in reverse, views first.
 */
#include "app/VantilePlexApp.h"

#include "app/AppDelegate.h"
#include "app/Navigation.h"
#include "app/Shell.h"
#include "app/StartupTask.h"
#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"
#include "player/StorePlayer.h"
#include "plex/PlexAccount.h"
#include "store/LibraryStore.h"
#include "updates/Installer.h"
#include "updates/Ticket.h"
#include "updates/Updater.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>

#include <utility>

VANTILE_LOCAL_LOG(lcApp, "app")

namespace {

std::unique_ptr<LibraryStore> loadedStore() {
    auto store = std::make_unique<LibraryStore>();
    store->init();
    return store;
}

// The updater, installing through the installer.
std::unique_ptr<Updater> updaterFor(Installer* installer, Updater::Config config) {
    // These three callbacks replace whatever the given configuration held. They keep a plain
    // pointer, so the installer must outlive any call the updater makes through them.
    config.installLocation = [installer] { return installer->installLocation(); };
    config.install = [installer](const QString& archive, const QByteArray& sha256Hex,
                                 const Updater::Release& release, const QString& target) {
        // A release without a signature is passed on with an empty string.
        installer->install(archive, sha256Hex, release.version, release.signature.value_or(QString()),
                           target);
    };
    config.relaunch = [installer](const QString& tree) { return installer->relaunch(tree); };
    return std::make_unique<Updater>(std::move(config));
}

// The QPointer parameter lives in the coroutine frame; the application's own pointer is not
// touched after the start.
QCoro::Task<> reconnect(QPointer<LibraryStore> store) {
    if (store) co_await store->reconnectPlexIfNeeded();
}

QUrl mainWindowUrl() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Vantile/App/Main.qml"));
}

std::unique_ptr<QQmlApplicationEngine> newEngine() {
    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    return engine;
}

// An engine with the main window compiled in it; the component keeps the compiled files until
// the window is made.
struct CompiledAhead {
    // Declared before the component so that it is destroyed after it: a component must not outlive
    // its engine.
    std::unique_ptr<QQmlApplicationEngine> engine;
    std::unique_ptr<QQmlComponent> component;
};

CompiledAhead& compiledAhead() {
    static CompiledAhead ahead;
    return ahead;
}

} // namespace

// Notes the name as the object is handed over, so the list follows the real order of construction.
template <class T> std::unique_ptr<T> VantilePlexApp::made(const char* name, std::unique_ptr<T> object) {
    m_creationOrder.append(QString::fromLatin1(name));
    return object;
}

VantilePlexApp::VantilePlexApp(QStringList arguments, QObject* parent)
    : VantilePlexApp(std::move(arguments), Services{}, parent) {}

// Members are initialised in the order the class declares them, whatever the order here. The
// creation list must therefore be declared before the objects passed through made(), and the
// installer before the updater, whose callbacks take its pointer.
VantilePlexApp::VantilePlexApp(QStringList arguments, Services services, QObject* parent)
    : QObject(parent), m_arguments(std::move(arguments)),
      m_delegate(made("delegate", std::make_unique<AppDelegate>())), m_store(made("store", loadedStore())),
      m_installer(std::make_unique<Installer>(std::move(services.installer))),
      m_updater(made("updater", updaterFor(m_installer.get(), std::move(services.updater)))),
      m_plexAccount(made("plexAccount", std::make_unique<PlexAccount>())),
      m_ticket(made("ticket", std::make_unique<Ticket>(std::move(services.ticket)))) {
    // Published before the player and the navigation are made, and well before any QML is loaded.
    LibraryStore::setInstance(m_store.get());
    m_storePlayer = installStorePlayer();
    m_navigation = std::make_unique<Navigation>(m_store.get());
    Navigation::setInstance(m_navigation.get());
    m_shell = std::make_unique<Shell>(m_store.get(), m_updater.get(), m_ticket.get(), m_plexAccount.get(),
                                      &m_player);
    m_shell->setInstaller(m_installer.get());
    Shell::setInstance(m_shell.get());
    m_player.setWindowChanged([this] { Q_EMIT m_shell->playerWindowChanged(); });
    m_store->setFileChooser(m_shell.get());
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) onApplicationActive();
        });
    }
    connect(m_shell.get(), &Shell::raiseWindow, this, &VantilePlexApp::raise);
}

VantilePlexApp::~VantilePlexApp() {
    // The engine goes first, because its views use the shell, the navigation and the store, which
    // must still exist while the views are torn down.
    m_engine.reset();
    // The store would otherwise keep a pointer to the shell deleted just below.
    m_store->setFileChooser(nullptr);
    Shell::setInstance(nullptr);
    m_shell.reset();
    Navigation::setInstance(nullptr);
    m_navigation.reset();
    // Pending saves are written while the store is still whole; the store itself goes later, with
    // the members.
    m_store->flushSaves();
    LibraryStore::setInstance(nullptr);
}

bool VantilePlexApp::showMainWindow() {
    // A second call neither loads nor shows anything, it only reports whether there is a window.
    // After a failed load the engine stays, so the answer remains false.
    if (m_engine) return mainWindow() != nullptr;
    // Moves the prepared pair out and leaves an empty one, so a compiled engine is used at most
    // once.
    CompiledAhead ahead = std::exchange(compiledAhead(), CompiledAhead());
    m_engine = ahead.engine ? std::move(ahead.engine) : newEngine();
    m_engine->load(mainWindowUrl());
    // The window exists now, so the component is no longer needed to hold the compiled files.
    ahead.component.reset();
    QQuickWindow* window = mainWindow();
    if (!window) {
        qCCritical(lcApp()) << "the main window did not load";
        return false;
    }
    // Once the window is up: after the pass that shows it.
    connect(
        window, &QWindow::visibleChanged, this,
        [this](bool visible) {
            if (visible) startStartupTask();
        },
        Qt::QueuedConnection);
    // Sized before show(), so that the window does not first appear at another size.
    if (m_initialSize.isValid()) window->resize(m_initialSize);
    window->show();
    // Queued, so the delegate is called from the event loop after this function has returned; the
    // window is looked up again then.
    QMetaObject::invokeMethod(
        this, [this] { m_delegate->applicationDidFinishLaunching(mainWindow(), m_arguments); },
        Qt::QueuedConnection);
    return true;
}

void VantilePlexApp::compileMainWindowAhead() {
    CompiledAhead& ahead = compiledAhead();
    // Dropped before the engine is replaced, since an earlier component belongs to the earlier
    // engine.
    ahead.component.reset();
    ahead.engine = newEngine();
    ahead.component = std::make_unique<QQmlComponent>(ahead.engine.get(), mainWindowUrl());
}

QQuickWindow* VantilePlexApp::mainWindow() const {
    if (!m_engine) return nullptr;
    for (QObject* root : m_engine->rootObjects())
        if (auto* window = qobject_cast<QQuickWindow*>(root)) return window;
    return nullptr;
}

// Without a window raise() does nothing, but the store still gets the address.
void VantilePlexApp::openURL(const QString& url) {
    raise();
    m_store->handle(url);
}

void VantilePlexApp::raise() {
    QQuickWindow* window = mainWindow();
    if (!window) return;
    // Only a minimized window is restored; a maximized or full-screen one keeps its state.
    if (window->visibility() == QWindow::Minimized) window->showNormal();
    window->raise();
    window->requestActivate();
}

void VantilePlexApp::setStartupPacing(std::chrono::milliseconds pollInterval, double secondScale) {
    m_pollInterval = pollInterval;
    m_secondScale = secondScale;
}

void VantilePlexApp::onApplicationActive() {
    startDetached(reconnect(m_store.get()), lcApp());
}

void VantilePlexApp::startStartupTask() {
    // The window becomes visible again after each hiding, but the task must run only once.
    if (m_startupStarted) return;
    m_startupStarted = true;
    StartupContext context;
    context.store = m_store.get();
    context.updater = m_updater.get();
    context.ticket = m_ticket.get();
    context.installer = m_installer.get();
    context.player = &m_player;
    context.arguments = m_arguments;
    context.pollInterval = m_pollInterval;
    context.secondScale = m_secondScale;
    QPointer<VantilePlexApp> self(this);
    // The lambda captures nothing on purpose: captures live in the closure, which ends with this
    // function, while parameters are kept in the coroutine frame across suspensions.
    auto run = [](StartupContext context, QPointer<VantilePlexApp> self) -> QCoro::Task<> {
        co_await runStartupTask(std::move(context));
        // Also reached when the task returned early, for example with automatic checks off; the
        // signal means the task ended, not that each step ran.
        if (self) Q_EMIT self->startupFinished();
    };
    startDetached(run(std::move(context), self), lcApp());
}
