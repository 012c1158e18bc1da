import QtQuick 2.4
import QtQuick.Controls 2.2
import QtQuick.Layouts 1.0
import "qrc:/qml/components"

Rectangle {
    id: root
    property bool selectedAll: false

    // Column widths of the header and the rows: a whole row fits the list at the window's default size.
    readonly property int nameWidth: 140
    readonly property int configWidth: 165
    readonly property int labelWidth: 160
    readonly property int dmxWidth: 120
    readonly property int networkWidth: 110
    readonly property int statusWidth: 110
    readonly property int rowWidth: 10 + 22 + 10 + 10 + nameWidth + 10 + configWidth + 10 + labelWidth + 10 + dmxWidth
        + 10 + networkWidth + 10 + statusWidth + 10

    function selectAllDevices(checked) {
        root.selectedAll = checked
    }

    color: "#323232"

    ListView {
        id: deviceLv
        anchors.fill: parent
        model: listModel
        spacing: 10
        boundsBehavior: Flickable.StopAtBounds
        header: header
        // The column titles stay in view while the rows scroll under them.
        headerPositioning: ListView.OverlayHeader
        delegate: delegate
        // Rows keep their column widths; a narrower view scrolls them sideways.
        contentWidth: Math.max(width, root.rowWidth)
        flickableDirection: Flickable.AutoFlickDirection

        // Shown whenever there are more rows than fit, so a long list is seen to go on.
        ScrollBar.vertical: ScrollBar {
            policy: deviceLv.contentHeight > deviceLv.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            interactive: true
        }

        ScrollBar.horizontal: ScrollBar {
            orientation: Qt.Horizontal
            policy: ScrollBar.AlwaysOn
            interactive: true
        }
    }

    Component {
        id: header

        Rectangle {
            color: "#282828"
            height: 30
            width: deviceLv.contentWidth
            z: 2

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                spacing: 10

                RyCheckBox {
                    Layout.preferredWidth: 22
                    Layout.preferredHeight: 22
                    checked: false
                    onCheckedChanged: root.selectAllDevices(checked)
                }
                RyLabel {
                    text: qsTr("Device")
                    Layout.preferredWidth: root.nameWidth
                    Layout.leftMargin: 10
                }
                RyLabel {
                    text: qsTr("New Configuration")
                    Layout.preferredWidth: root.configWidth
                }
                RyLabel {
                    text: qsTr("New Device Label")
                    Layout.preferredWidth: root.labelWidth
                }
                RyLabel {
                    text: qsTr("New DMX address")
                    Layout.preferredWidth: root.dmxWidth
                }
                RyLabel {
                    text: qsTr("Network Settings")
                    Layout.preferredWidth: root.networkWidth
                }
                RyLabel {
                    text: qsTr("Status")
                    Layout.preferredWidth: root.statusWidth
                }
            }
        }
    }

    Component {
        id: delegate

        Rectangle {
            id: rct
            // The row's roles; inside the combo box `model` names the combo box's own entries.
            property var row: model

            color: "transparent"
            height: 40
            width: parent ? parent.width : 0

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                spacing: 10

                RyCheckBox {
                    id: selectedCb
                    Layout.preferredWidth: 22
                    Layout.preferredHeight: 22
                    checked: rct.row.isSelected
                    onCheckedChanged: {
                        if (checked !== rct.row.isSelected)
                            rct.row.isSelected = checked
                    }

                    Connections {
                        target: root
                        function onSelectedAllChanged() { selectedCb.checked = root.selectedAll }
                    }
                }

                RyLabel {
                    id: nameLabel
                    Layout.preferredWidth: root.nameWidth
                    Layout.fillHeight: true
                    Layout.leftMargin: 10
                    // The name comes from the network: shown as it is, never as markup.
                    textFormat: Text.PlainText
                    text: rct.row.deviceName
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignTop
                    // The whole name when it had to be shortened.
                    property string fullName: truncated ? rct.row.deviceName : ""
                    ToolTip.text: rct.row.deviceName
                    ToolTip.visible: nameHover.containsMouse && truncated

                    MouseArea {
                        id: nameHover
                        anchors.fill: parent
                        hoverEnabled: true
                        acceptedButtons: Qt.NoButton
                    }

                    // Which player this is on site: its address and serial number.
                    Text {
                        objectName: "deviceDetails"
                        anchors.left: parent.left
                        anchors.bottom: parent.bottom
                        width: parent.width
                        color: "#707070"
                        font.pixelSize: 10
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        text: deviceLv.model.address(index) + "  " + deviceLv.model.serialNumber(index)
                    }
                }

                RyComboBox {
                    id: confCb
                    Layout.preferredWidth: root.configWidth
                    textRole: "configName"

                    function configName(i) {
                        var list = modelManager.configFiles
                        return list.data(list.index(i, 0))
                    }

                    // Keeps the row's choice on the configuration it names when the list changes.
                    function choose(i) {
                        currentIndex = i
                        rct.row.newConfiguration = currentText
                    }

                    model: ListModel {
                        id: proxyModel

                        function refreshModel() {
                            proxyModel.clear()
                            proxyModel.append({ configName: "UNSELECTED" })
                            for (var i = 0; i < modelManager.configFiles.rowCount(); ++i)
                                proxyModel.append({ configName: confCb.configName(i) })
                        }
                    }

                    // A row is built again whenever it scrolls back into view: only a new player starts
                    // with no configuration, any other row shows the choice it has.
                    Component.onCompleted: {
                        proxyModel.refreshModel()
                        var chosen = rct.row.newConfiguration
                        var i = chosen ? find(chosen) : -1
                        currentIndex = i > 0 ? i : 0
                        if (currentText !== chosen)
                            rct.row.newConfiguration = currentText
                    }

                    onActivated: rct.row.newConfiguration = currentText

                    Connections {
                        target: modelManager.configFiles

                        function onDataChanged(topLeft, bottomRight) {
                            for (var i = topLeft.row; i <= bottomRight.row; ++i) {
                                proxyModel.set(i + 1, { configName: confCb.configName(i) })
                                if (confCb.currentIndex === i + 1)
                                    confCb.choose(i + 1)
                            }
                        }

                        function onRowsInserted(parent, first, last) {
                            var current = confCb.currentIndex
                            for (var i = first; i <= last; ++i)
                                proxyModel.insert(i + 1, { configName: confCb.configName(i) })
                            if (current > first)
                                confCb.choose(current + last - first + 1)
                        }

                        function onRowsRemoved(parent, first, last) {
                            var current = confCb.currentIndex
                            proxyModel.remove(first + 1, last - first + 1)
                            if (current > last + 1)
                                confCb.choose(current - (last - first + 1))
                            else if (current > first)
                                confCb.choose(0)
                        }

                        function onModelReset() {
                            var chosen = rct.row.newConfiguration
                            proxyModel.refreshModel()
                            var i = confCb.find(chosen)
                            confCb.choose(i > 0 ? i : 0)
                        }
                    }
                }

                // The label that an upload sends.
                RyTextField {
                    Layout.preferredWidth: root.labelWidth
                    Layout.fillHeight: true
                    readOnly: false
                    text: rct.row.newLabel
                    onTextChanged: {
                        if (text !== rct.row.newLabel)
                            rct.row.newLabel = text
                    }
                }

                RySpinBox {
                    Layout.preferredWidth: root.dmxWidth
                    Layout.fillHeight: true
                    from: 1
                    to: 255
                    value: rct.row.newDmx
                    onValueChanged: {
                        if (value !== rct.row.newDmx)
                            rct.row.newDmx = value
                    }
                }

                RyDelayButton {
                    Layout.preferredWidth: root.networkWidth
                    Layout.fillHeight: true
                    text: qsTr("Network")
                    enabled: rct.row.loggedIn
                    onClicked: deviceLv.model.networkBtnClicked(index)
                }

                RyLabel {
                    Layout.preferredWidth: root.statusWidth
                    Layout.fillHeight: true
                    text: rct.row.connectionStatus ? qsTr("Connected") : qsTr("Disconnected")
                    color: rct.row.connectionStatus ? "green" : "red"
                }
            }
        }
    }
}
