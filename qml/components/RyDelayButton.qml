import QtQuick 2.2
import QtQuick.Controls 2.2
import QtQml 2.0

DelayButton {
    id: control

    signal delayClicked()

    // Flashes text and border blue; the timer turns them back 250 ms after a click.
    function toggleColors() {
        textCnt.lit = !textCnt.lit
    }

    background: Rectangle {
        id: bgRect
        radius: 5
        color: control.enabled ? "#383838" : "#323232"
        border.width: 1
        border.color: textCnt.lit ? "#4e94eb" : "#101010"
    }

    contentItem: Text {
        id: textCnt
        // Kept apart from the colour so that enabling or disabling still recolours the text.
        property bool lit: false
        text: control.text
        font: control.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: !control.enabled ? "#202020" : (lit ? "#4e94eb" : "#a8a8a8")
    }

    Timer {
        id: timer
        interval: 250
        repeat: false
        running: false
        // Only turns back what a click lit, so quick double clicks cannot leave the button blue.
        onTriggered: {
            if (textCnt.lit)
                control.toggleColors()
        }
    }

    onClicked: {
        control.delayClicked()
        timer.start()
    }

    onDelayClicked: {
        if (!textCnt.lit)
            control.toggleColors()
    }
}
