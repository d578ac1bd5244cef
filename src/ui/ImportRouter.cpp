/*
 * Sorts files between the data-sheet and the health-record import and reports the outcome through
 * a batch object that is handed back at once. The imports run as coroutines: startBatch() launches
 * runBatch(), which awaits importAll() and then passes the count to the batch. The batch announces
 * its end from the event loop, not from inside the call that started it.
 */
#include "ImportRouter.h"

#include "app/AppModel.h"
#include "model/Enumerations.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace orvu::ui::importing {

bool isDataSheet(const QUrl &url)
{
    static const QStringList sheetExtensions{QStringLiteral("csv"), QStringLiteral("tsv"), QStringLiteral("tab"),
                                             QStringLiteral("json"), QStringLiteral("xlsx")};
    // The path extension: after the last dot of the last path component, not of a name that
    // only starts with a dot.
    const QString name = QFileInfo(url.path()).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "labs.CSV" has its dot at 4 and matches as "csv"; ".csv" (dot at 0) and "labs" (no dot, -1)
    // do not.
    return dot > 0 && sheetExtensions.contains(name.mid(dot + 1).toLower());
}

QCoro::Task<int> importAll(app::AppModel &model, QList<QUrl> urls, bool asDataSheets)
{
    // Every import takes its turn now, so they land in this order whatever else is started later.
    std::vector<QCoro::Task<bool>> imports;
    imports.reserve(std::size_t(urls.size()));
    for (const QUrl &url : urls) {
        if (asDataSheets || isDataSheet(url))
            imports.push_back(model.importDataSheet(url));
        else
            imports.push_back(model.importHealthRecord(url));
    }
    int imported = 0;
    // Awaited one after another in list order; an import that yields false is left out of the
    // count and does not stop the rest.
    for (QCoro::Task<bool> &import : imports) {
        const bool landed = co_await import;
        if (landed)
            ++imported;
    }
    co_return imported;
}

} // namespace orvu::ui::importing

namespace orvu::ui {

namespace {

// The list is taken by value because the coroutine outlives its caller's arguments; the model is
// only referenced and must outlive the imports. The batch may be destroyed meanwhile, in which
// case the count is dropped.
QCoro::Task<void> runBatch(QPointer<ImportBatch> batch, app::AppModel &model, QList<QUrl> urls, bool asDataSheets)
{
    const int imported = co_await importing::importAll(model, std::move(urls), asDataSheets);
    if (batch)
        batch->complete(imported);
}

ImportBatch *startBatch(QObject *model, QList<QUrl> urls, bool asDataSheets)
{
    auto *batch = new ImportBatch;
    if (auto *coordinator = qobject_cast<app::AppModel *>(model))
        runBatch(batch, *coordinator, std::move(urls), asDataSheets);
    else
        batch->complete(0);
    return batch;
}

} // namespace

void ImportBatch::complete(int importedCount)
{
    // Deferred even when there is nothing to wait for, so the caller can connect to finished() on
    // the batch it has just received. With the batch as context, the call lapses if it is
    // destroyed first.
    QTimer::singleShot(0, this, [this, importedCount] {
        m_importedCount = importedCount;
        m_running = false;
        Q_EMIT finished(importedCount);
    });
}

ImportBatch *ImportRouter::importFiles(QObject *model, const QList<QUrl> &urls)
{
    return startBatch(model, urls, false);
}

ImportBatch *ImportRouter::importDataSheet(QObject *model, const QUrl &url)
{
    return startBatch(model, {url}, true);
}

bool ImportRouter::mayImportAny(const QList<QUrl> &urls)
{
    // One acceptable URL is enough, and an empty list gives false; only names are looked at, not
    // contents.
    return std::any_of(urls.cbegin(), urls.cend(), [](const QUrl &url) {
        return importing::isDataSheet(url) || sourcekind::detect(QFileInfo(url.path()).fileName()).has_value();
    });
}

QList<QUrl> ImportRouter::localFiles(const QList<QUrl> &urls)
{
    QList<QUrl> files;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            files.append(url);
    }
    return files;
}

} // namespace orvu::ui
