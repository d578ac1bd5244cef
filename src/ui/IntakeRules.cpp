/*
 * Decides whether an intake can continue and builds file-dialog filter strings from a title and a
 * list of extensions. The two lists are nested: recordExtensions() ends with everything from
 * dataSheetExtensions(), so a format added to the data sheets also appears in the record filter.
 */
#include "IntakeRules.h"

#include "model/TextRules.h"

namespace orvu::ui::intake {

bool canContinue(const QString &name)
{
    return !text::isBlank(name);
}

QString nameFilter(const QString &title, const QStringList &extensions)
{
    QStringList patterns;
    // Each extension is listed in lower and upper case, for platforms whose matching is
    // case-sensitive: "csv" under "Data sheets" gives "Data sheets (*.csv *.CSV)".
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension.toLower() << QStringLiteral("*.") + extension.toUpper();
    return title + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QStringList recordExtensions()
{
    return QStringList{QStringLiteral("pdf"), QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                       QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("tif"), QStringLiteral("tiff"),
                       QStringLiteral("txt"),
                       QStringLiteral("md"), QStringLiteral("markdown")}
        + dataSheetExtensions();
}

QStringList dataSheetExtensions()
{
    return {QStringLiteral("csv"), QStringLiteral("tsv"), QStringLiteral("tab"), QStringLiteral("json"),
            QStringLiteral("xlsx")};
}

} // namespace orvu::ui::intake

namespace orvu::ui {

QString IntakeRules::recordNameFilter()
{
    return intake::nameFilter(QStringLiteral("Health records"), intake::recordExtensions());
}

QString IntakeRules::dataSheetNameFilter()
{
    return intake::nameFilter(QStringLiteral("Data sheets"), intake::dataSheetExtensions());
}

} // namespace orvu::ui
