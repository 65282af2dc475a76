#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// The one seam of every open panel the store shows - library and offline folders, attached
// files, the custom player, poster and backdrop images. The application's shell implements it
// with Qt Quick Dialogs (FolderDialog, FileDialog); tests answer with folders of their own. A
// cancelled panel, or one that could not be shown, gives an empty list.
class FileChooser {
public:
    struct Panel {
        bool directories = true; // folders only; otherwise files only
        bool multiple = true;    // several at once
        QString prompt;          // the confirming button's text; empty: the dialog's own
        QString message;         // the line shown above the list
        QStringList nameFilters; // for files: e.g. "Videos (*.mkv *.mp4)", "All files (*)"
    };

    virtual ~FileChooser() = default;
    virtual QCoro::Task<QList<QUrl>> choose(Panel panel) = 0;
};
