#pragma once

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>

namespace orvu::app {
class AppModel;
}

namespace orvu::ui {

// Where a chosen or dropped file goes: data sheets by their extension (csv, tsv, tab, json,
// xlsx, in any letter case) to the data-sheet import, every other file (".xls" and names without
// an extension included, which that import refuses with its own message) to the record import.
namespace importing {

bool isDataSheet(const QUrl &url);

// Hands each URL, in order, to the coordinator's import it belongs to; the number imported. The
// coordinator checks every file and reports each refusal itself.
int importAll(app::AppModel &model, const QList<QUrl> &urls);

} // namespace importing

// The router for QML (the singleton "ImportRouter"): the add-record sheet and the window's drop
// target pass the coordinator (the AppModel singleton) and the URLs.
class ImportRouter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static bool isDataSheet(const QUrl &url) { return importing::isDataSheet(url); }
    // importAll(); 0 when `model` is not the coordinator.
    Q_INVOKABLE static int importFiles(QObject *model, const QList<QUrl> &urls);
    // The `file:` URLs among `urls`, in order (a drop may carry other kinds).
    Q_INVOKABLE static QList<QUrl> localFiles(const QList<QUrl> &urls);
};

} // namespace orvu::ui
