import QtQuick 2.0
import QtQuick.Controls 2.0

Label {
    color: "#909090"
    verticalAlignment: Text.AlignVCenter
}
