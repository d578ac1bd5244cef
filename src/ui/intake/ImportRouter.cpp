#include "ImportRouter.h"

#include "IntakeRules.h"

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
    return dot > 0 && sheetExtensions.contains(name.mid(dot + 1).toLower());
}

namespace {

// A single file's import, whose refusal is its own toast, as a batch's outcome.
QCoro::Task<app::AppModel::ImportOutcome> asOutcome(QCoro::Task<bool> import)
{
    const bool imported = co_await import;
    co_return app::AppModel::ImportOutcome{imported, QString()};
}

} // namespace

QCoro::Task<int> importAll(app::AppModel &model, QList<QUrl> urls, bool asDataSheets, std::function<void(int)> landed,
                           std::function<void(QList<intake::ImportRefusal>)> refused)
{
    // Every import takes its turn now, so they land in this order whatever else is started later.
    // Several files report their refusals together at the end, so none is lost behind the next
    // file's message.
    const bool gather = urls.size() > 1;
    // Several files are one batch: it moves the window and speaks once, for all of them.
    const std::shared_ptr<app::AppModel::ImportBatch> batch = gather ? model.beginImportBatch() : nullptr;
    std::vector<QCoro::Task<app::AppModel::ImportOutcome>> imports;
    imports.reserve(std::size_t(urls.size()));
    for (const QUrl &url : std::as_const(urls)) {
        const bool dataSheet = asDataSheets || isDataSheet(url);
        if (gather) {
            imports.push_back(model.importForBatch(url, dataSheet, batch));
            continue;
        }
        imports.push_back(asOutcome(dataSheet ? model.importDataSheet(url) : model.importHealthRecord(url)));
    }
    // The coordinator may go while the files land (the window closing): it is not touched then.
    const QPointer<app::AppModel> coordinator(&model);
    int imported = 0;
    int ended = 0;
    QList<intake::ImportRefusal> refusals;
    for (std::size_t i = 0; i < imports.size(); ++i) {
        const app::AppModel::ImportOutcome outcome = co_await imports[i];
        ++ended;
        if (outcome.imported)
            ++imported;
        else if (gather)
            refusals.append({QFileInfo(urls.at(qsizetype(i)).path()).fileName(),
                             outcome.refusal.isEmpty() ? QStringLiteral("It could not be imported.") : outcome.refusal});
        if (landed)
            landed(ended);
    }
    if (batch && coordinator)
        coordinator->endImportBatch(batch, refusals.size(), intake::importRefusalSummary(refusals));
    if (refused)
        refused(refusals);
    co_return imported;
}

} // namespace orvu::ui::importing

namespace orvu::ui {

namespace {

QCoro::Task<void> runBatch(QPointer<ImportBatch> batch, app::AppModel &model, QList<QUrl> urls, bool asDataSheets)
{
    // Named, not temporaries of the awaited call: g++ 12 destroys such temporaries twice.
    std::function<void(int)> landed = [batch](int ended) {
        if (batch)
            batch->setHandled(ended);
    };
    std::function<void(QList<intake::ImportRefusal>)> refused = [batch](QList<intake::ImportRefusal> refusals) {
        if (batch)
            batch->setRefusals(std::move(refusals));
    };
    const int imported =
        co_await importing::importAll(model, std::move(urls), asDataSheets, std::move(landed), std::move(refused));
    if (batch)
        batch->complete(imported);
}

ImportBatch *startBatch(QObject *model, QList<QUrl> urls, bool asDataSheets)
{
    auto *batch = new ImportBatch(int(urls.size()));
    if (auto *coordinator = qobject_cast<app::AppModel *>(model))
        runBatch(batch, *coordinator, std::move(urls), asDataSheets);
    else
        batch->complete(0);
    return batch;
}

} // namespace

QString ImportBatch::progressText() const
{
    return intake::importProgress(m_handled, m_total);
}

QStringList ImportBatch::refusals() const
{
    QStringList lines;
    for (const intake::ImportRefusal &refusal : m_refusals)
        lines << intake::importRefusalLine(refusal.fileName, refusal.reason);
    return lines;
}

QString ImportBatch::refusalSummary() const
{
    return intake::importRefusalSummary(m_refusals);
}

void ImportBatch::setHandled(int handled)
{
    if (handled == m_handled)
        return;
    m_handled = handled;
    Q_EMIT progressChanged();
}

void ImportBatch::complete(int importedCount)
{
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
