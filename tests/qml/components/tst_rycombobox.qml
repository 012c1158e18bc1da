import QtQuick 2.2
import QtTest 1.2
import "qrc:/qml/components"

Item {
    width: 300
    height: 300

    ListModel {
        id: entries
        ListElement { configName: "UNSELECTED" }
        ListElement { configName: "Stage left" }
        ListElement { configName: "Foyer" }
    }

    RyComboBox {
        id: combo
        width: 185
        height: 30
        model: entries
        textRole: "configName"
    }

    SignalSpy {
        id: paintSpy
        target: combo.indicator
        signalName: "painted"
    }

    TestCase {
        name: "RyComboBox"
        when: windowShown

        function init() {
            combo.popup.close()
            combo.currentIndex = 0
        }

        function test_looks() {
            compare(combo.contentItem.text, "UNSELECTED")
            compare(String(combo.contentItem.color), "#909090")
            compare(String(combo.background.color), "#323232")
            compare(combo.background.border.width, 1)
            compare(combo.indicator.width, 12)
            compare(combo.indicator.height, 8)
            compare(combo.indicator.x, combo.width - 12 - combo.rightPadding)
        }

        function test_indicatorRepaintsOnPressAndRelease() {
            paintSpy.clear()
            mousePress(combo)
            paintSpy.wait(2000)
            var afterPress = paintSpy.count
            mouseRelease(combo)
            tryVerify(function() { return paintSpy.count > afterPress }, 2000)
        }

        function test_pickFromPopup() {
            mouseClick(combo)
            tryCompare(combo.popup, "opened", true)
            var list = combo.popup.contentItem
            compare(list.count, 3)
            tryVerify(function() { return list.itemAtIndex(2) !== null }, 2000)
            var item = list.itemAtIndex(2)
            compare(item.contentItem.text, "Foyer")
            mouseClick(item)
            tryCompare(combo.popup, "visible", false)
            compare(combo.currentIndex, 2)
            compare(combo.currentText, "Foyer")
        }
    }
}
