import QtQuick
import Orvu

// The window's ambient backdrop behind the screen in the pictures.
AmbientCanvas {
}
