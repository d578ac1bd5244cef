import QtQuick
import QtQuick.Layouts
import Orvu

// A workspace sheet whose content is not in the window yet: its header and nothing else.
// Closing it (the Close button or Escape) calls `dismissed`.
Sheet {
    id: root

    property string kicker
    property string title

    sheetWidth: 520

    SheetHeader {
        kicker: root.kicker
        title: root.title
        dismiss: () => root.close()
        // No close button on a sheet the person may not close.
        showsClose: root.dismissable
    }
}
