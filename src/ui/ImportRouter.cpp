#include "ImportRouter.h"

#include "app/AppModel.h"

#include <QFileInfo>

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

int importAll(app::AppModel &model, const QList<QUrl> &urls)
{
    int imported = 0;
    for (const QUrl &url : urls) {
        if (isDataSheet(url) ? model.importDataSheet(url) : model.importHealthRecord(url))
            ++imported;
    }
    return imported;
}

} // namespace orvu::ui::importing

namespace orvu::ui {

int ImportRouter::importFiles(QObject *model, const QList<QUrl> &urls)
{
    auto *coordinator = qobject_cast<app::AppModel *>(model);
    return coordinator ? importing::importAll(*coordinator, urls) : 0;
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
