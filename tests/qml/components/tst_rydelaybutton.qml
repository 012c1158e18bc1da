import QtQuick 2.2
import QtTest 1.2
import "qrc:/qml/components"

Item {
    width: 200
    height: 100

    RyDelayButton {
        id: button
        width: 120
        height: 30
        text: "Network"
        property int handlerRuns: 0
        onClicked: ++handlerRuns
    }

    SignalSpy {
        id: delaySpy
        target: button
        signalName: "delayClicked"
    }

    TestCase {
        name: "RyDelayButton"
        when: windowShown

        function textColor() { return String(button.contentItem.color) }
        function borderColor() { return String(button.background.border.color) }
        function backColor() { return String(button.background.color) }

        function init() {
            button.enabled = true
            tryCompare(button.contentItem, "lit", false, 2000)
            button.handlerRuns = 0
            delaySpy.clear()
        }

        function test_colours_data() {
            return [
                { tag: "enabled", enabled: true, text: "#a8a8a8", back: "#383838" },
                { tag: "disabled", enabled: false, text: "#202020", back: "#323232" },
            ]
        }

        function test_colours(data) {
            button.enabled = data.enabled
            compare(textColor(), data.text)
            compare(backColor(), data.back)
            compare(borderColor(), "#101010")
            compare(button.background.radius, 5)
            compare(button.contentItem.text, "Network")
        }

        function test_clickFlashesFor250ms() {
            var start = Date.now()
            mouseClick(button)
            compare(delaySpy.count, 1)
            compare(button.handlerRuns, 1)
            compare(textColor(), "#4e94eb")
            compare(borderColor(), "#4e94eb")
            tryVerify(function() { return textColor() === "#a8a8a8" }, 3000)
            var elapsed = Date.now() - start
            compare(borderColor(), "#101010")
            verify(elapsed >= 240, "back to normal after " + elapsed + " ms")
        }

        function test_quickSecondClickEndsNormal() {
            mouseClick(button)
            mouseClick(button)
            compare(delaySpy.count, 2)
            compare(textColor(), "#4e94eb")
            tryVerify(function() { return textColor() === "#a8a8a8" }, 3000)
            compare(borderColor(), "#101010")
        }

        function test_disabledIgnoresClicks() {
            button.enabled = false
            mouseClick(button)
            compare(delaySpy.count, 0)
            compare(button.handlerRuns, 0)
            compare(textColor(), "#202020")
        }

        function test_enablingAfterFlashRecolours() {
            button.enabled = false
            button.enabled = true
            compare(textColor(), "#a8a8a8")
            mouseClick(button)
            tryVerify(function() { return textColor() === "#a8a8a8" }, 3000)
            button.enabled = false
            compare(textColor(), "#202020")
        }

        function test_toggleColors() {
            button.toggleColors()
            compare(textColor(), "#4e94eb")
            compare(borderColor(), "#4e94eb")
            button.toggleColors()
            compare(textColor(), "#a8a8a8")
            compare(borderColor(), "#101010")
        }
    }
}
