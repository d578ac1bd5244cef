// The imports' part of the coordinator's surface (ImportArea and ExtractionQueue own it).

#include "app/AppModel.h"

#include "app/ExtractionQueue.h"
#include "app/ImportArea.h"

namespace orvu::app {

// Hands file imports to ImportArea and the bracket around a batch to ExtractionQueue. A batch
// begins with beginImportBatch(), whose shared pointer goes along with each importForBatch() call
// and finally to endImportBatch(), together with the number of refusals and their summary.
QCoro::Task<bool> AppModel::importHealthRecord(QUrl url)
{
    // Not a coroutine itself: the area's task is returned as it is.
    return m_imports->importHealthRecord(std::move(url));
}

QCoro::Task<bool> AppModel::importDataSheet(QUrl url)
{
    return m_imports->importDataSheet(std::move(url));
}

QCoro::Task<AppModel::ImportOutcome> AppModel::importForBatch(QUrl url, bool dataSheet,
                                                              std::shared_ptr<ImportBatch> batch)
{
    return m_imports->importForBatch(std::move(url), dataSheet, std::move(batch));
}

std::shared_ptr<AppModel::ImportBatch> AppModel::beginImportBatch()
{
    return m_extraction->beginBatch();
}

void AppModel::endImportBatch(const std::shared_ptr<ImportBatch> &batch, qint64 refusals,
                              const QString &refusalSummary)
{
    m_extraction->endBatch(batch, refusals, refusalSummary);
}

} // namespace orvu::app
