import QtQuick 2.2
import QtTest 1.2
import "qrc:/qml/components"

Item {
    width: 100
    height: 100

    RyCheckBox {
        id: box
        x: 20
        y: 20
        width: 22
        height: 22
    }

    SignalSpy {
        id: checkedSpy
        target: box
        signalName: "checkedChanged"
    }

    TestCase {
        name: "RyCheckBox"
        when: windowShown

        function tick() { return box.children[0] }

        // A move straight after a click is not taken as a hover change by the window, so
        // these moves carry a short event delay.
        function init() {
            box.checked = false
            mouseMove(box, -10, -10, 20)
            checkedSpy.clear()
        }

        function test_clickToggles() {
            verify(!tick().visible)
            mouseClick(box)
            verify(box.checked)
            verify(tick().visible)
            mouseClick(box)
            verify(!box.checked)
            verify(!tick().visible)
            mouseClick(box)
            verify(box.checked)
            compare(checkedSpy.count, 3)
        }

        function test_clickOutsideDoesNothing() {
            mouseClick(box, box.width + 5, box.height / 2)
            verify(!box.checked)
            compare(checkedSpy.count, 0)
        }

        function test_hoverBorder() {
            compare(box.border.width, 1)
            compare(String(box.border.color), "#000000")
            mouseMove(box, box.width / 2, box.height / 2)
            compare(String(box.border.color), "#4e94eb")
            mouseClick(box)
            compare(String(box.border.color), "#4e94eb")
            mouseMove(box, box.width + 20, box.height + 20, 20)
            compare(String(box.border.color), "#000000")
            verify(box.checked)
        }
    }
}
