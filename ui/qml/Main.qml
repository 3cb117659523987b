import QtQuick
import Lumivale.App

// The root of the interface.
HudAppView {}
