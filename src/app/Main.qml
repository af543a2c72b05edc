import QtQuick

// The main window until the application root takes its place.
Window {
    title: "Pelora"
    width: 1280
    height: 720
    visible: true

    Text {
        anchors.centerIn: parent
        text: "Pelora"
        font.pixelSize: 28
    }
}
