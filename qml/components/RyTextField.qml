import QtQuick 2.2
import QtQuick.Controls 2.2

TextField {
    id: input
    color: "#909090"
    background: Rectangle {
        color: "#323232"
        border.width: 1
        border.color: "#101010"
    }
}
