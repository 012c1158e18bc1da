import QtQuick 2.2
import QtQuick.Controls 2.2
import QtGraphicalEffects 1.0

ComboBox {
    id: control

    delegate: ItemDelegate {
        id: itemDlg
        width: control.width
        highlighted: control.highlightedIndex === index
        contentItem: Text {
            text: model.configName
            color: "#909090"
            font: control.font
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: "transparent"
            border.width: 0.5
            border.color: itemDlg.hovered ? "#a8a8a8" : "transparent"
        }
    }

    indicator: Canvas {
        id: canvas
        x: control.width - width - control.rightPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        width: 12
        height: 8
        contextType: "2d"

        Connections {
            target: control
            function onPressedChanged() { canvas.requestPaint() }
        }

        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            ctx.moveTo(0, 0)
            ctx.lineTo(width, 0)
            ctx.lineTo(width / 2, height)
            ctx.closePath()
            ctx.fillStyle = "#909090"
            ctx.fill()
        }
    }

    contentItem: Text {
        text: control.displayText
        font: control.font
        color: "#909090"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 40
        color: "#323232"
        radius: 2
        border.color: "#101010"
        border.width: control.visualFocus ? 2 : 1
    }

    popup: Popup {
        y: control.height - 1
        width: control.width
        implicitHeight: contentItem.implicitHeight
        padding: 1

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
            ScrollIndicator.vertical: ScrollIndicator { }
        }

        background: Rectangle {
            color: "#323232"
            border.width: 1
            border.color: "#101010"
        }
    }
}
