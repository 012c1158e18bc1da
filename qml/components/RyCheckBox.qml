import QtQuick 2.0
import QtGraphicalEffects 1.0

// A plain rectangle rather than a framework check box, so it takes the dark look everywhere.
Rectangle {
    id: control
    property bool checked: false

    color: "#323232"
    border.width: 1
    border.color: mouseArea.isHovered ? "#4e94eb" : "#000000"

    Image {
        id: tickImg
        source: "qrc:/graphics/check.png"
        anchors.centerIn: parent
        width: control.width - 2
        height: control.height - 2
        visible: control.checked
    }

    ColorOverlay {
        anchors.fill: tickImg
        source: tickImg
        color: "#4e94eb"
        visible: tickImg.visible
    }

    MouseArea {
        id: mouseArea
        property bool isHovered: false
        anchors.fill: parent
        hoverEnabled: true
        onEntered: isHovered = true
        onExited: isHovered = false
        onClicked: control.checked = !control.checked
    }
}
