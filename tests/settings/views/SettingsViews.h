#pragma once

#include "ViewSupport.h"
#include "platform/core/UserDefaults.h"
#include "store/FileChooser.h"

#include <QQmlProperty>

#include <algorithm>

// Answers every open panel with `answer` (empty: cancelled).
class AnsweringPanel : public FileChooser {
public:
    QList<QUrl> answer;
    int asked = 0;
    QCoro::Task<QList<QUrl>> choose(Panel) override {
        ++asked;
        co_return answer;
    }
};

// The settings window loaded alone (620 by 620), or as the main window's sheet over a page.
class SettingsViewTest : public ViewTest {
protected:
    AnsweringPanel panel;

    void SetUp() override {
        // The defaults file outlives a test: each starts without the window's settings.
        for (const char* key :
             {"externalPlayer", "externalPlayerPath", "autoMarkWatched", "autoplayNext", "rewindCaptions",
              "playInApp", "alwaysExternal", "usesTitleLogos", "showsBackdrops", "uiStyle",
              "preferLocalCopies", "checksForUpdates", "offlineFolders", "metadataSource", "appearance",
              "librarySource", "folderBookmarks"})
            UserDefaults::standard().remove(QString::fromLatin1(key));
        ViewTest::SetUp();
        store->setFileChooser(&panel);
    }
    void TearDown() override {
        store->setFileChooser(nullptr);
        ViewTest::TearDown();
    }

    QQuickItem* loadView(const QByteArray& extra = {}) {
        return load("import Vantile.Settings\nSettingsView {" + extra + "}", QSize(620, 620));
    }
    // The sheet over an empty page, bound to the store's flag as the main window's is.
    QQuickItem* loadSheet(QSize size) {
        return load("import Vantile.Settings\n"
                    "Rectangle { color: Theme.background\n"
                    "  SettingsSheet { objectName: \"sheet\"; visible: LibraryStore.showingSettings;"
                    "    onClosed: LibraryStore.showingSettings = false } }",
                    size);
    }

    static QVariant property(QObject* item, const char* name) {
        return item ? item->property(name) : QVariant();
    }

    // The ids of the sections the column shows, top to bottom.
    QStringList shownSections() const {
        QQuickItem* column = find(QStringLiteral("settingsColumn"));
        if (!column) return {};
        QList<QQuickItem*> sections;
        for (QQuickItem* child : column->childItems())
            if (child->objectName().startsWith(QLatin1String("section.")) && child->isVisible())
                sections.append(child);
        std::stable_sort(sections.begin(), sections.end(),
                         [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        QStringList ids;
        for (QQuickItem* s : sections)
            ids.append(s->objectName().mid(8));
        return ids;
    }

    void click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, at.toPoint());
        spinFor(30);
    }

    // Scrolls the column so the section's top is near the top of the view.
    void scrollTo(const QString& section) {
        auto* flick = find(QStringLiteral("settingsScroll"));
        QQuickItem* target = find(QStringLiteral("section.") + section);
        if (!flick || !target) return ADD_FAILURE() << "no section " << section.toStdString();
        const double top = target->mapToItem(find(QStringLiteral("settingsColumn")), QPointF(0, 0)).y() - 16;
        const double most = flick->property("contentHeight").toDouble() - flick->height();
        flick->setProperty("contentY", std::clamp(top, 0.0, std::max(0.0, most)));
        spinFor(50);
    }
};
