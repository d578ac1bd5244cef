#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QList>
#include <QStringList>

// The rules of getting records in: the first-run name sheet's button and the open panels' name
// filters.
namespace orvu::ui::intake {

// "Continue" is enabled once the typed name holds more than white space and line breaks.
bool canContinue(const QString &name);

// The file names an open panel lists: every pattern in lower and upper case ("*.pdf *.PDF"), so
// BLOOD.PDF is listed on a case-sensitive file system.
QString nameFilter(const QString &title, const QStringList &extensions);
// The add-record sheet's panel: records and data sheets.
QStringList recordExtensions();
// The add-data-sheet sheet's panel.
QStringList dataSheetExtensions();

// An import of several files under way: "Importing 3 of 11…" while file 3 is imported (`handled`
// files have ended); "Importing…" for a single file.
QString importProgress(int handled, int total);
// A file a batch did not import, with its reason: "labs.xls: Choose a supported health-record file."
QString importRefusalLine(const QString &fileName, const QString &reason);
struct ImportRefusal
{
    QString fileName;
    QString reason;
    bool operator==(const ImportRefusal &) const = default;
};
// How many refused files the summary lists a line each before it folds the rest.
inline constexpr qsizetype refusalLinesShown = 3;
// The one message of a batch's refusals, under "2 files were not imported:" ("1 file was not
// imported:"): the first refusalLinesShown files a line each (as importRefusalLine()), then the
// rest folded into one line under their count that still names every file with its reason, the
// files of one reason together in the order met: "+ 3 more: a.doc, b.doc (Choose a supported
// health-record file.); c.pdf (This exact file is already in the private library.)". Empty
// without refusals.
QString importRefusalSummary(const QList<ImportRefusal> &refusals);

} // namespace orvu::ui::intake

namespace orvu::ui {

// The rules above for QML (the singleton "IntakeRules").
class IntakeRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static bool canContinue(const QString &name) { return intake::canContinue(name); }
    Q_INVOKABLE static QString recordNameFilter();
    Q_INVOKABLE static QString dataSheetNameFilter();
};

} // namespace orvu::ui
