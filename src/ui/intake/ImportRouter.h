#pragma once

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>

#include "IntakeRules.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvu::app {
class AppModel;
}

namespace orvu::ui {

// Where a chosen or dropped file goes: data sheets by their extension (csv, tsv, tab, json,
// xlsx, in any letter case) to the data-sheet import, every other file (".xls" and names without
// an extension included, which that import refuses with its own message) to the record import.
namespace importing {

bool isDataSheet(const QUrl &url);

// Hands each URL, in order, to the coordinator's import it belongs to (or, with `asDataSheets`,
// to the data-sheet import whatever its name); ends with the number imported. The imports are
// all started at once and land in that order; `landed` (when given) is called after each one
// with the number that have ended. The coordinator checks every file. A single file's refusal
// is its own toast; several files are one import batch of the coordinator (it moves the window
// and sums the batch in one toast once their extraction has ended, the refused files listed
// under it), and their refusals are gathered into one toast after the last file, each file with
// its reason (intake::importRefusalSummary()), and handed to `refused` (when given).
QCoro::Task<int> importAll(app::AppModel &model, QList<QUrl> urls, bool asDataSheets = false,
                           std::function<void(int)> landed = {},
                           std::function<void(QList<intake::ImportRefusal>)> refused = {});

} // namespace importing

// The imports of one call, for the view that made it: `running` until every file has been
// handled, with `progressText` ("Importing 3 of 11…") following the files as they land; then
// `finished` tells how many were imported, and `refusals` holds a line for each file that was
// not ("labs.xls: Choose a supported health-record file.", only for a batch of several files)
// and `refusalSummary` them under their count (intake::importRefusalSummary()). `finished` always comes from the event
// loop, after the call that made the batch has returned, so a view that connects to the batch it
// was given never misses it.
class ImportBatch : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Import batches come from ImportRouter.")
    Q_PROPERTY(bool running READ running NOTIFY finished)
    Q_PROPERTY(int importedCount READ importedCount NOTIFY finished)
    Q_PROPERTY(int total READ total CONSTANT)
    Q_PROPERTY(int handled READ handled NOTIFY progressChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    Q_PROPERTY(QStringList refusals READ refusals NOTIFY finished)
    Q_PROPERTY(QString refusalSummary READ refusalSummary NOTIFY finished)

public:
    explicit ImportBatch(int total = 0, QObject *parent = nullptr) : QObject(parent), m_total(total) {}

    bool running() const { return m_running; }
    int importedCount() const { return m_importedCount; }
    int total() const { return m_total; }
    int handled() const { return m_handled; }
    QString progressText() const;
    QStringList refusals() const;
    QString refusalSummary() const;
    // `handled` files have ended.
    void setHandled(int handled);
    // The refusals, announced with the outcome.
    void setRefusals(QList<intake::ImportRefusal> refusals) { m_refusals = std::move(refusals); }
    // Records the outcome and announces it from the event loop.
    void complete(int importedCount);

Q_SIGNALS:
    void finished(int importedCount);
    void progressChanged();

private:
    bool m_running = true;
    int m_importedCount = 0;
    int m_total = 0;
    int m_handled = 0;
    QList<intake::ImportRefusal> m_refusals;
};

// The router for QML (the singleton "ImportRouter"): the add-record sheet, the add-data-sheet
// sheet and the window's drop target pass the coordinator (the AppModel singleton) and the URLs.
class ImportRouter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static bool isDataSheet(const QUrl &url) { return importing::isDataSheet(url); }
    // Starts importAll() and returns its batch (owned by the caller: QML's collector, or the C++
    // caller); a batch that imports nothing when `model` is not the coordinator.
    Q_INVOKABLE static orvu::ui::ImportBatch *importFiles(QObject *model, const QList<QUrl> &urls);
    // The add-data-sheet sheet's import: `url` goes to the data-sheet import whatever its name.
    Q_INVOKABLE static orvu::ui::ImportBatch *importDataSheet(QObject *model, const QUrl &url);
    // Whether any of `urls` names a kind an import takes (a data-sheet extension or a record
    // kind). The window's drop is answered at once, before the imports have landed: it is taken
    // when this holds and refused otherwise (every file is still handed over, and each refusal
    // comes as its toast).
    Q_INVOKABLE static bool mayImportAny(const QList<QUrl> &urls);
    // The `file:` URLs among `urls`, in order (a drop may carry other kinds).
    Q_INVOKABLE static QList<QUrl> localFiles(const QList<QUrl> &urls);
};

} // namespace orvu::ui
