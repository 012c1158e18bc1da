import QtQuick 2.2
import QtTest 1.2
import "qrc:/qml/components"

Item {
    width: 300
    height: 100

    RySpinBox {
        id: spin
        width: 185
        height: 30
    }

    property int dmx: 40

    RySpinBox {
        id: bound
        y: 50
        x: 100
        width: 185
        height: 30
        value: dmx
    }

    Item {
        id: elsewhere
        y: 50
        width: 50
        height: 30
        activeFocusOnTab: true
    }

    TestCase {
        name: "RySpinBox"
        when: windowShown

        function field() { return spin.children[0].children[0] }
        function clickUp() { mouseClick(spin, spin.width - 15, spin.height / 4) }
        function clickDown() { mouseClick(spin, spin.width - 15, spin.height * 3 / 4) }

        // A move straight after a click is not always taken as a hover change by the window (the
        // busier the machine, the likelier), so a move is repeated, a pixel further each time,
        // until `done` says the hover state followed.
        function moveUntil(item, x, y, done) {
            for (var i = 0; i < 100; ++i) {
                mouseMove(item, x + (i % 2), y, 20)
                if (done())
                    return
                wait(10)
            }
        }

        function init() {
            spin.from = 1
            spin.to = 255
            spin.value = 1
            elsewhere.forceActiveFocus()
            var column = spin.children[0].children[1]
            moveUntil(elsewhere, 5, 5, function() {
                return String(column.children[0].color) === "#484848"
                    && String(column.children[1].color) === "#484848"
            })
        }

        function test_buttons_data() {
            return [
                { tag: "up below the top", start: 254, up: true, expected: 255 },
                { tag: "up at the top", start: 255, up: true, expected: 255 },
                { tag: "down above the bottom", start: 2, up: false, expected: 1 },
                { tag: "down at the bottom", start: 1, up: false, expected: 1 },
                { tag: "up in the middle", start: 100, up: true, expected: 101 },
            ]
        }

        function test_buttons(data) {
            spin.value = data.start
            compare(field().text, String(data.start))
            if (data.up)
                clickUp()
            else
                clickDown()
            compare(spin.value, data.expected)
            compare(field().text, String(data.expected))
        }

        function test_buttonsKeepOwnBounds() {
            spin.from = 5
            spin.to = 7
            spin.value = 6
            clickUp(); clickUp(); clickUp()
            compare(spin.value, 7)
            clickDown(); clickDown(); clickDown(); clickDown()
            compare(spin.value, 5)
        }

        function typeText(text) {
            mouseClick(field(), 5, field().height / 2)
            verify(field().activeFocus)
            keyClick(Qt.Key_A, Qt.ControlModifier)
            keyClick(Qt.Key_Backspace)
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function test_typing_data() {
            return [
                { tag: "in range", typed: "42", text: "42", value: 42 },
                { tag: "top", typed: "255", text: "255", value: 255 },
                // "256" is a possible start of nothing valid but the validator keeps it as intermediate
                // text; the value must keep the last good number.
                { tag: "above the top", typed: "256", text: "256", value: 25 },
                { tag: "four digits", typed: "2550", text: "255", value: 255 },
                { tag: "letters", typed: "1a2", text: "12", value: 12 },
                { tag: "zero", typed: "0", text: "0", value: 7 },
            ]
        }

        function test_typing(data) {
            spin.value = 7
            typeText(data.typed)
            compare(field().text, data.text)
            compare(spin.value, data.value)
            // Leaving the field shows the value again, whatever was left in it.
            elsewhere.forceActiveFocus()
            compare(field().text, String(data.value))
            compare(spin.value, data.value)
        }

        function test_valueAfterTypingFollowsButtons() {
            typeText("30")
            compare(spin.value, 30)
            clickUp()
            compare(spin.value, 31)
            compare(field().text, "31")
        }

        function test_bindingOnValueSurvives() {
            dmx = 41
            compare(bound.value, 41)
            dmx = 200
            compare(bound.value, 200)
            compare(bound.children[0].children[0].text, "200")
        }

        function test_hoverLightensButton() {
            var column = spin.children[0].children[1]
            var up = column.children[0]
            var down = column.children[1]
            compare(column.width, 30)
            moveUntil(spin, spin.width - 15, spin.height / 4,
                      function() { return String(up.color) === String(column.enterColor) })
            compare(String(up.color), String(column.enterColor))
            compare(String(down.color), "#484848")
            verify(String(column.enterColor) !== "#484848")
            moveUntil(spin, spin.width - 15, spin.height * 3 / 4,
                      function() { return String(down.color) === String(column.enterColor) })
            compare(String(up.color), "#484848")
            compare(String(down.color), String(column.enterColor))
            moveUntil(spin, 10, spin.height / 2, function() { return String(down.color) === "#484848" })
            compare(String(down.color), "#484848")
        }
    }
}
