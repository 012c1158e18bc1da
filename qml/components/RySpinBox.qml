import QtQuick 2.2
import QtQuick.Controls 2.2
import QtQuick.Layouts 1.0

Rectangle {
    id: root
    property int value: 1
    property alias from: validator.bottom
    property alias to: validator.top

    color: "transparent"

    RowLayout {
        anchors.fill: parent
        spacing: 0

        RyTextField {
            id: control
            Layout.fillWidth: true
            Layout.fillHeight: true
            inputMethodHints: Qt.ImhDigitsOnly
            validator: IntValidator {
                id: validator
                bottom: 1
                top: 255
            }
            text: root.value
            // Half-typed or out-of-range text (empty, "300") must not reach the value, which the
            // list writes to the player as its DMX address. Writing an unchanged value would cut the
            // binding that a user of the box may have put on it.
            onTextChanged: {
                if (acceptableInput && Number(text) !== root.value)
                    root.value = Number(text)
            }
            onActiveFocusChanged: {
                if (!activeFocus && text !== String(root.value))
                    text = Qt.binding(function() { return root.value })
            }
        }

        ColumnLayout {
            id: btnColumn
            property color bgColor: "#484848"
            property color enterColor: Qt.lighter(bgColor)
            Layout.preferredWidth: 30
            Layout.minimumWidth: 30
            Layout.maximumWidth: 30
            Layout.fillHeight: true
            spacing: 0

            Rectangle {
                id: btnUp
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: btnColumn.bgColor
                border.width: 1
                border.color: "#101010"

                Image {
                    anchors.centerIn: parent
                    source: "qrc:/graphics/arrow_up.png"
                }

                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    onEntered: btnUp.color = btnColumn.enterColor
                    onExited: btnUp.color = btnColumn.bgColor
                    onClicked: {
                        if (root.value < root.to)
                            root.value = root.value + 1
                    }
                }
            }

            Rectangle {
                id: btnDown
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: btnColumn.bgColor
                border.width: 1
                border.color: "#101010"

                Image {
                    anchors.centerIn: parent
                    source: "qrc:/graphics/arrow_dn.png"
                }

                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    onEntered: btnDown.color = btnColumn.enterColor
                    onExited: btnDown.color = btnColumn.bgColor
                    onClicked: {
                        if (root.value > root.from)
                            root.value = root.value - 1
                    }
                }
            }
        }
    }
}
