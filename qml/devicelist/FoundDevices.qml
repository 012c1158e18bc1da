import QtQuick 2.2
import QtQuick.Controls 2.2
import QtQuick.Layouts 1.0
import "qrc:/qml/components"

Rectangle {
    id: root
    property bool selectedAll: false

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
        delegate: delegate
        // Rows keep their column widths; a narrower view scrolls them sideways.
        contentWidth: Math.max(width, 1010)
        flickableDirection: Flickable.AutoFlickDirection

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
                    Layout.preferredWidth: 110
                    Layout.leftMargin: 10
                }
                RyLabel {
                    text: qsTr("New Configuration")
                    Layout.preferredWidth: 185
                }
                RyLabel {
                    text: qsTr("New Device Label")
                    Layout.preferredWidth: 185
                }
                RyLabel {
                    text: qsTr("New DMX address")
                    Layout.preferredWidth: 185
                }
                RyLabel {
                    text: qsTr("Network Settings")
                    Layout.preferredWidth: 120
                }
                RyLabel {
                    text: qsTr("Status")
                    Layout.preferredWidth: 120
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
            height: 30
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
                    Layout.preferredWidth: 110
                    Layout.fillHeight: true
                    Layout.leftMargin: 10
                    // The name comes from the network: shown as it is, never as markup.
                    textFormat: Text.PlainText
                    text: rct.row.deviceName
                }

                RyComboBox {
                    id: confCb
                    Layout.preferredWidth: 185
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

                    Component.onCompleted: {
                        proxyModel.refreshModel()
                        currentIndex = 0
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

                RyTextField {
                    Layout.preferredWidth: 185
                    Layout.fillHeight: true
                    readOnly: false
                    text: rct.row.deviceName
                    onTextChanged: {
                        if (text !== rct.row.deviceName)
                            rct.row.newLabel = text
                    }
                }

                RySpinBox {
                    Layout.preferredWidth: 185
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
                    Layout.preferredWidth: 120
                    Layout.fillHeight: true
                    text: qsTr("Network")
                    enabled: rct.row.loggedIn
                    onClicked: deviceLv.model.networkBtnClicked(index)
                }

                RyLabel {
                    Layout.preferredWidth: 120
                    Layout.fillHeight: true
                    text: rct.row.connectionStatus ? qsTr("Connected") : qsTr("Disconnected")
                    color: rct.row.connectionStatus ? "green" : "red"
                }
            }
        }
    }
}
