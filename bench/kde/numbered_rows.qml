// A long list of numbered rows of alternating shades for the wheel-distance benchmark: the window
// asks for 1200x680 and its content moves only when the wheel scrolls it.
import QtQuick 2.15

Rectangle {
    width: 1200
    height: 680
    color: "white"

    ListView {
        anchors.fill: parent
        model: 2000
        delegate: Rectangle {
            width: ListView.view.width
            height: 24
            color: index % 2 ? "#e4ecf7" : "#ffffff"
            Text {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: 15
                text: "Row " + index + ": the quick brown fox jumps over the lazy dog " + (index * 7919 % 10007)
            }
        }
    }
}
