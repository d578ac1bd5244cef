#pragma once

// ImportBatch and ImportOutcome: several files imported together (a drop, or the add-record sheet
// given several files). The files land one after another and neither moves the window nor shows
// a toast of its own, and their records' local extraction runs as usual. Once every file has
// landed (AppModel::endImportBatch()) and the extraction of every record of the batch has ended,
// one toast sums the batch ("18 records imported: 272 values found, 3 of them to review") and the
// window opens Biomarkers (Records when nothing there shows what was found) once, if the person
// is still on the section the batch was started from; otherwise the toast says where to look. A
// lock or the deletion of everything ends a batch without a word; a record deleted meanwhile is
// no longer waited for.

#include "model/Enumerations.h"

#include <QSet>
#include <QString>
#include <QUuid>

namespace orvu::app {

// What a batch has met so far, summed up by its last toast.
struct ImportBatch
{
    // The section shown when the batch began.
    OrvuSection startedFrom = OrvuSection::today;
    // Files stored, and files refused.
    qint64 imported = 0;
    qint64 refused = 0;
    // Values found: the values of the records' extractions (as a report's card counts them)
    // and the rows of the data sheets.
    qint64 values = 0;
    // Of them, those the review inbox asks to check (the data sheets' rows and the values the
    // extractions marked for review), those History and Biomarkers show (of dated reports, and
    // the sheets' rows), and those of records without a report date (listed with the record).
    qint64 toReview = 0;
    qint64 chartable = 0;
    qint64 undatedValues = 0;
    qint64 undatedRecords = 0;
    // Records whose local extraction failed.
    qint64 unread = 0;
    // Records of the batch whose extraction has not ended.
    QSet<QUuid> awaited;
    // Every file has landed.
    bool landed = false;
    // The refused files, each with its reason, as the batch's last toast lists them.
    QString refusalSummary;
};

// One file of a batch (AppModel::importForBatch()): imported as a single file is, except that a
// refusal or failure is handed back as its sentence instead of shown, so the batch can report all
// of them together. The refusal is empty when the file was imported.
struct ImportOutcome
{
    bool imported = false;
    QString refusal;
};

} // namespace orvu::app
