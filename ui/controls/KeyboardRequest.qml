pragma Singleton
import QtQml
import Lumivale.Client

// Where text fields ask for the keyboard and give it back.
QtObject {
    function keyboardWanted(wanted) { if (typeof WindowManager.keyboardWanted === "function") WindowManager.keyboardWanted(wanted) }
}
