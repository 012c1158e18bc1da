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

        // A move straight after a click is not always taken as a hover change by the window (the
        // busier the machine, the likelier), so a move is repeated, a pixel further each time,
        // until the border shows it.
        function moveUntilBorder(x, y, colour) {
            for (var i = 0; i < 100; ++i) {
                mouseMove(box, x + (i % 2), y, 20)
                if (String(box.border.color) === colour)
                    return
                wait(10)
            }
        }

        function init() {
            box.checked = false
            moveUntilBorder(-10, -10, "#000000")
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
            moveUntilBorder(box.width + 20, box.height + 20, "#000000")
            compare(String(box.border.color), "#000000")
            verify(box.checked)
        }
    }
}
