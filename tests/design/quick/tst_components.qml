import QtQuick
import QtTest
import Vantile.Design

Item {
    id: root
    width: 800
    height: 600

    Component { id: searchComponent; SearchField { placeholder: "Search" } }
    Component { id: headerComponent; SectionHeader { width: 400 } }
    Component { id: pillsComponent; SeasonPills {} }
    Component { id: barComponent; ProgressBar { width: 200; height: 4 } }
    Component { id: chipComponent; Chip { text: "Drama" } }
    Component {
        id: noticeComponent
        MissingMetadataNotice { width: 500; title: "No match"; detail: "Nothing found." }
    }
    Component {
        id: storeComponent
        QtObject {
            property string tmdbKey: ""
            property bool showingSettings: false
            property var matchPickerEntryID: null
        }
    }
    Component {
        id: railComponent
        Rail {
            width: 400
            Repeater {
                model: 12
                Rectangle { property string railID: "item" + index; width: 100; height: 150 }
            }
        }
    }

    TestCase {
        name: "SearchField"
        when: windowShown

        function cleanup() { Motion.reduceMotion = false; }

        function test_clearButtonFollowsTheText() {
            const field = createTemporaryObject(searchComponent, root);
            const clear = findChild(field, "clearButton");
            compare(clear.visible, false);
            field.text = "a";
            tryCompare(clear, "opacity", 1);
            verify(clear.visible);
            field.text = "";
            tryCompare(clear, "visible", false);
        }

        function test_clearingKeepsTheFocusAndReturnSubmitsEmptyText() {
            const field = createTemporaryObject(searchComponent, root);
            const submitted = createTemporaryObject(signalSpyComponent, root, { target: field, signalName: "submitted" });
            field.focusField();
            field.text = "dune";
            const clear = findChild(field, "clearButton");
            tryCompare(clear, "opacity", 1);
            mouseClick(clear);
            compare(field.text, "");
            verify(field.focused);
            keyClick(Qt.Key_Return);
            compare(submitted.count, 1);
        }

        function test_ctrlFFocusesAndReduceMotionKeepsItsSize() {
            for (const reduce of [false, true]) {
                Motion.reduceMotion = reduce;
                const field = createTemporaryObject(searchComponent, root);
                const capsule = findChild(field, "searchCapsule");
                const border = findChild(field, "focusBorder");
                verify(!field.focused);
                keyClick(Qt.Key_F, Qt.ControlModifier);
                verify(field.focused);
                tryCompare(border, "borderOpacity", 0.22);
                tryCompare(capsule, "scale", reduce ? 1 : 1.012);
                field.destroy();
                wait(0);
            }
        }

        function test_sizes() {
            const field = createTemporaryObject(searchComponent, root);
            compare(field.height, 50);
            compare(field.width, 630);
            const narrow = createTemporaryObject(searchComponent, createTemporaryObject(boxComponent, root));
            compare(narrow.width, 300);
        }
    }

    Component { id: signalSpyComponent; SignalSpy {} }
    Component { id: boxComponent; Item { width: 300; height: 60 } }

    TestCase {
        name: "SectionHeader"
        when: windowShown

        function test_badgeAndButton() {
            const cases = [
                { tag: "count 0", props: { title: "A", count: 0 }, badge: true, text: "0", button: false },
                { tag: "no count", props: { title: "A" }, badge: false, button: false },
                { tag: "an action", props: { title: "A", count: 3, action: function() {} }, badge: true, text: "3", button: true },
            ];
            for (const c of cases) {
                const header = createTemporaryObject(headerComponent, root, c.props);
                compare(findChild(header, "countBadge").visible, c.badge, c.tag);
                if (c.badge) compare(findChild(header, "countText").text, c.text, c.tag);
                compare(findChild(header, "sectionAction").visible, c.button, c.tag);
                compare(findChild(header, "sectionAction").text, "See all", c.tag);
            }
        }

        function test_theActionIsCalled() {
            let called = 0;
            const header = createTemporaryObject(headerComponent, root, { title: "A", action: function() { ++called; } });
            mouseClick(findChild(header, "sectionAction"));
            compare(called, 1);
        }
    }

    TestCase {
        name: "SeasonPills"
        when: windowShown

        function test_labelsTooltipsAndSelection() {
            const pills = createTemporaryObject(pillsComponent, root, { seasons: [0, 1, 2], selected: 1 });
            const labels = [], tips = [];
            for (const season of [0, 1, 2]) {
                const pill = findChild(pills, "season" + season);
                labels.push(pill.contentItem.text);
                tips.push(pill.tooltipText);
                compare(pill.width, 43);
                compare(pill.height, 43);
            }
            compare(labels, ["SP", "1", "2"]);
            compare(tips, ["Specials", "Season 1", "Season 2"]);
            const highlight = findChild(pills, "seasonHighlight");
            verify(highlight.visible);
            compare(highlight.x, 51);
            mouseClick(findChild(pills, "season2"));
            compare(pills.selected, 2);
            tryCompare(highlight, "x", 102);
            pills.selected = 7;
            compare(highlight.visible, false);
        }

        function test_anEmptyListDrawsNothing() {
            const pills = createTemporaryObject(pillsComponent, root, { seasons: [] });
            compare(pills.implicitWidth, 0);
            compare(findChild(pills, "seasonHighlight").visible, false);
        }
    }

    TestCase {
        name: "ProgressBar"
        when: windowShown

        function test_theFillIsClamped() {
            const cases = [{ value: -0.3, width: 0 }, { value: 1.7, width: 200 }, { value: 0.5, width: 100 }];
            for (const c of cases) {
                const bar = createTemporaryObject(barComponent, root, { value: c.value });
                tryCompare(findChild(bar, "progressFill"), "width", c.width, 3000, "value " + c.value);
            }
        }
    }

    TestCase {
        name: "Chip"
        when: windowShown

        function test_filledIsInverted() {
            const plain = createTemporaryObject(chipComponent, root);
            const filled = createTemporaryObject(chipComponent, root, { filled: true });
            compare(Qt.colorEqual(plain.color, Theme.card), true);
            compare(Qt.colorEqual(filled.color, Theme.ink), true);
            compare(Qt.colorEqual(findChild(filled, "chipLabel").color, Theme.background), true);
            compare(filled.border.color.a, 0);
            fuzzyCompare(plain.border.color.a, 0.65, 0.01);
            compare(plain.height, findChild(plain, "chipLabel").implicitHeight + 14);
        }
    }

    TestCase {
        name: "MissingMetadataNotice"
        when: windowShown

        function test_withAKeyAndNoTitleOnlyTheText() {
            const store = createTemporaryObject(storeComponent, root, { tmdbKey: "k" });
            const notice = createTemporaryObject(noticeComponent, root, { store: store });
            compare(findChild(notice, "tmdbParagraph").visible, false);
            compare(findChild(notice, "addKeyButton").visible, false);
            compare(findChild(notice, "searchByHandButton").visible, false);
            // A key removed shows the offer at once.
            store.tmdbKey = "";
            compare(findChild(notice, "tmdbParagraph").visible, true);
            compare(findChild(notice, "addKeyButton").visible, true);
        }

        function test_theButtonsSetTheStore() {
            const store = createTemporaryObject(storeComponent, root);
            const notice = createTemporaryObject(noticeComponent, root, { store: store, entryID: "movie:dune" });
            mouseClick(findChild(notice, "addKeyButton"));
            compare(store.showingSettings, true);
            mouseClick(findChild(notice, "searchByHandButton"));
            compare(store.matchPickerEntryID, "movie:dune");
        }
    }

    TestCase {
        name: "Rail"
        when: windowShown

        function test_followsTheCursor() {
            const rail = createTemporaryObject(railComponent, root);
            const flick = findChild(rail, "railFlickable");
            compare(flick.contentX, 0);
            rail.focusedID = "nobody";
            wait(100);
            compare(flick.contentX, 0);
            // Item 5: left at 32 + 5 x 132, centred in 400.
            rail.focusedID = "item5";
            tryCompare(flick, "contentX", Theme.gutter + 5 * (100 + Theme.posterGap) + 50 - 200, 3000);
            rail.focusedID = null;
            wait(100);
            compare(flick.contentX, Theme.gutter + 5 * (100 + Theme.posterGap) + 50 - 200);
            // The last one: no further than the end.
            rail.focusedID = "item11";
            tryCompare(flick, "contentX", flick.contentWidth - 400, 3000);
        }
    }
}
