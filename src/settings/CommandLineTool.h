#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <optional>

// The `vantile` command in the user's shell: a symbolic link in the user's own executables
// folder (~/.local/bin/vantile) to the tool that sits beside the application's executable.
// Nothing is copied, and nothing is ever run with another user's rights.
//
// The link path may hold something the user put there: only a link to our tool is removed or
// replaced without asking, and a folder is never removed.
//
// The static members work on given paths, so tests point them at a folder of their own. In QML
// it is the singleton CommandLineTool of Vantile.Settings, over the real paths: `state` and
// `elsewhere` (read again by refresh()), `manualCommand`, install(replace) (off the GUI thread,
// answered by installFinished) and uninstall().
class CommandLineTool : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(State state READ state NOTIFY statusChanged)
    // With InstalledElsewhere: the other link's target as stored, or the link path (written
    // with "~") when something that is no link is there.
    Q_PROPERTY(QString elsewhere READ elsewhere NOTIFY statusChanged)
    Q_PROPERTY(QString manualCommand READ manualCommandText NOTIFY statusChanged)
    // "~/.local/bin/vantile"
    Q_PROPERTY(QString linkPath READ linkPathText CONSTANT)
    // The question to ask before install(true) replaces something else.
    Q_PROPERTY(QString replaceQuestion READ replaceQuestionText CONSTANT)
    // An install is running.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    enum State { Installed, InstalledElsewhere, NotInstalled, MissingFromBundle };
    Q_ENUM(State)
    // How an install ended: the link is made; something else is there and was left alone
    // (ask replaceQuestion, then install(true)); or it failed.
    enum Outcome { Done, NeedsConfirmation, Failed };
    Q_ENUM(Outcome)

    struct Paths {
        QString bundledTool;  // the tool beside the application's executable
        QString linkPath;     // the link the shell finds
        QString standardTool; // the tool of a standard installation, for the manual command
        QString home;         // written as "~" in the texts
    };

    struct Status {
        State state = NotInstalled;
        QString text; // with InstalledElsewhere, as `elsewhere`
        bool operator==(const Status&) const = default;
    };

    class InstallError : public std::exception {
    public:
        enum Kind {
            MissingFromBundle, // the application has no executable tool beside it
            Folder,            // a folder is at the link path
            Failed,            // the file system refused; `message` says why
        };
        InstallError(Kind kind, QString message);
        Kind kind() const { return m_kind; }
        // The text shown to the user.
        QString message() const { return m_message; }
        const char* what() const noexcept override { return m_what.constData(); }

    private:
        Kind m_kind;
        QString m_message;
        QByteArray m_what;
    };

    // The application's folder, $HOME/.local/bin and the standard installation of this build.
    static Paths defaultPaths();

    // The bundled tool when it is an executable file.
    static std::optional<QString> bundledTool(const Paths& paths);
    // Read afresh from the file system on every call. A link counts as ours only when its stored
    // target is the bundled tool's path as it is written; a dangling link, a relative one or one
    // through another folder name is elsewhere. When the bundled tool is itself at the link path
    // it is installed.
    static Status status(const Paths& paths);

    // The command a user can paste into a terminal to make the link by hand:
    //     mkdir -p ~/.local/bin && ln -sfT '/path/to/vantile' ~/.local/bin/vantile
    // The tool's path (the standard installation's when the bundled tool is missing) is one
    // single-quoted word.
    static QString manualCommand(const Paths& paths);
    // The text as one word for a POSIX shell: single-quoted, a quote inside written '\''.
    static QString quoted(const QString& text);
    // The path with the home folder written as "~".
    static QString shownPath(const QString& path, const QString& home);

    // Makes the link at the link path, creating its folder (0755) when missing. A link that
    // already leads to our tool is replaced without asking; anything else there that is no
    // folder only when `replace` is set: false when it was left alone. Throws InstallError.
    static bool install(const Paths& paths, bool replace);
    // Removes the link when it is ours (its stored target is the bundled tool's path, or it
    // leads to the bundled tool); anything else is left where it is. True when it removed it.
    static bool uninstall(const Paths& paths);

    // The line shown after installing when the link's folder is not among the `searchPath`
    // entries ("a:b:c"); empty when it is.
    static QString pathNote(const Paths& paths, const QString& searchPath);
    static QString replaceQuestion(const Paths& paths);

    explicit CommandLineTool(QObject* parent = nullptr);
    explicit CommandLineTool(Paths paths, QObject* parent = nullptr);

    State state() const { return m_status.state; }
    QString elsewhere() const { return m_status.text; }
    QString manualCommandText() const { return manualCommand(m_paths); }
    QString linkPathText() const { return shownPath(m_paths.linkPath, m_paths.home); }
    QString replaceQuestionText() const { return replaceQuestion(m_paths); }
    bool busy() const { return m_busy; }

    // Reads the status again.
    Q_INVOKABLE void refresh();
    // Starts an install on a worker; installFinished tells how it ended, and the status is read
    // again. Does nothing while one is running.
    Q_INVOKABLE void install(bool replace);
    Q_INVOKABLE void uninstall();

Q_SIGNALS:
    void statusChanged();
    void busyChanged();
    // `message`: with Done, the PATH note (empty when the folder is on PATH); with
    // NeedsConfirmation, replaceQuestion; with Failed, the error's text.
    void installFinished(CommandLineTool::Outcome outcome, const QString& message);

public:
    // How an install ended, and its message.
    struct Result {
        Outcome outcome = Failed;
        QString message;
    };

protected:
    // The install itself, off the GUI thread (a test's tool may hold it).
    virtual QCoro::Task<Result> perform(bool replace);

private:
    static QCoro::Task<> runInstall(QPointer<CommandLineTool> tool, bool replace);
    void setStatus(const Status& status);
    void finishInstall(Outcome outcome, const QString& message);

    Paths m_paths;
    Status m_status;
    bool m_busy = false;
};
