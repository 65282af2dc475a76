import QtQuick
import QtQuick.Dialogs
import QtQuick.Templates as T
import Vantile.App

// The store's open panels, asked for through the shell. Where the desktop has no chooser of its
// own, Qt Quick Dialogs draws one from its own QML files; when those do not load, the panel
// does not open and the shell has the window say so.
Item {
    id: panels

    // The folder list of Qt's own folder chooser, while it shows one.
    property Item folderList: null

    FolderDialog {
        id: folderDialog
        objectName: "folderDialog"
        onCurrentFolderChanged: panels.clearFolderPick()
        onAccepted: Shell.answerPanel([panels.chosenFolder()])
        onRejected: Shell.answerPanel([])
    }
    FileDialog {
        id: fileDialog
        objectName: "fileDialog"
        onAccepted: Shell.answerPanel(selectedFiles)
        onRejected: Shell.answerPanel([])
    }

    // Qt's own folder chooser marks the first folder of every list it shows as picked, and
    // cannot confirm a folder without folders inside: the folder shown stands picked until the
    // user picks one inside.
    Connections {
        target: panels.folderList
        function onCountChanged() { panels.clearFolderPick(); }
    }
    function clearFolderPick() {
        if (!folderList) return;
        folderList.currentIndex = -1;
        folderDialog.selectedFolder = folderDialog.currentFolder;
    }
    // The folder picked inside the one shown, else the one shown.
    function chosenFolder() {
        const picked = folderList ? folderList.currentIndex >= 0 : folderDialog.selectedFolder.toString().length > 0;
        return picked ? folderDialog.selectedFolder : folderDialog.currentFolder;
    }

    function show(dialog) {
        dialog.open();
        if (!dialog.visible) {
            Shell.panelFailed(dialog.objectName + " did not open");
            return;
        }
        const overlay = T.Overlay.overlay;
        // Qt's own chooser cuts its title to one line; the store's messages take two.
        const title = named(overlay, "dialogTitleBarLabel");
        if (title) {
            title.wrapMode = Text.WordWrap;
            title.elide = Text.ElideNone;
        }
        if (dialog === folderDialog) {
            folderList = named(overlay, "folderDialogListView");
            clearFolderPick();
        }
        Shell.panelShown();
    }
    // The first item under `item` with that object name that shows.
    function named(item, name) {
        if (item.objectName === name && item.visible) return item;
        for (let i = 0; i < item.children.length; ++i) {
            const found = named(item.children[i], name);
            if (found) return found;
        }
        return null;
    }
    // Qt 6.4 crashes opening a file dialog of its own whose QML file does not load: it is loaded
    // first. (A desktop's chooser would not need it, but cannot be told apart from here.)
    function ownFileDialogLoads() {
        const own = Qt.createComponent("qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/FileDialog.qml");
        if (own.status === Component.Ready) return true;
        Shell.panelFailed(own.errorString());
        return false;
    }

    Connections {
        target: Shell
        function onFolderPanelRequested(prompt, message, folder) {
            folderDialog.title = message.length > 0 ? message : prompt;
            folderDialog.acceptLabel = prompt;
            folderDialog.currentFolder = folder;
            panels.show(folderDialog);
        }
        function onFilePanelRequested(prompt, message, nameFilters, multiple, folder) {
            if (!panels.ownFileDialogLoads()) return;
            fileDialog.title = message.length > 0 ? message : prompt;
            fileDialog.acceptLabel = prompt;
            fileDialog.nameFilters = nameFilters;
            fileDialog.fileMode = multiple ? FileDialog.OpenFiles : FileDialog.OpenFile;
            fileDialog.currentFolder = folder;
            panels.show(fileDialog);
        }
    }
}
