/*
 * Builds the user-facing strings of an import: the file filters for the open panels, the progress
 * line and the message listing refused files. The functions keep no state, so their results depend
 * on the arguments alone, apart from how numbers and blank text are judged by the helpers in rules
 * and text. The IntakeRules methods at the end pair a fixed title with one of the extension lists
 * and pass both to nameFilter().
 */
#include "IntakeRules.h"

#include "model/TextRules.h"
#include "ui/kit/ViewRules.h"

#include <QHash>

namespace orvu::ui::intake {

bool canContinue(const QString &name)
{
    return !text::isBlank(name);
}

// Qt file dialogs read the patterns inside the parentheses, separated by spaces. "Data sheets"
// with csv and tsv gives "Data sheets (*.csv *.CSV *.tsv *.TSV)".
QString nameFilter(const QString &title, const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension.toLower() << QStringLiteral("*.") + extension.toUpper();
    return title + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// Ends with dataSheetExtensions(), so a format added there is offered by both panels.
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

QString importProgress(int handled, int total)
{
    if (total <= 1)
        return QStringLiteral("Importing\u2026");
    // With 11 files and 2 handled this reads 3 of 11. Once all 11 are handled, the bound keeps it
    // at 11 of 11 instead of 12.
    return QStringLiteral("Importing %1 of %2\u2026").arg(rules::countNumber(qBound(1, handled + 1, total)), rules::countNumber(total));
}

QString importRefusalLine(const QString &fileName, const QString &reason)
{
    return fileName + QStringLiteral(": ") + reason;
}

QString importRefusalSummary(const QList<ImportRefusal> &refusals)
{
    if (refusals.isEmpty())
        return QString();
    QStringList lines{refusals.size() == 1
                          ? QStringLiteral("1 file was not imported:")
                          : QStringLiteral("%1 files were not imported:").arg(rules::countNumber(refusals.size()))};
    // Past the first few, one line: the rest by reason, in the order the reasons come.
    const qsizetype shown = refusals.size() > refusalLinesShown + 1 ? refusalLinesShown : refusals.size();
    // Four refusals still get a line each, so the folded line stands for at least two files: five
    // refusals give three lines and fold two.
    for (qsizetype i = 0; i < shown; ++i)
        lines << importRefusalLine(refusals.at(i).fileName, refusals.at(i).reason);
    if (shown < refusals.size()) {
        QStringList reasons;
        QHash<QString, QStringList> files;
        for (qsizetype i = shown; i < refusals.size(); ++i) {
            const ImportRefusal &refusal = refusals.at(i);
            // The list keeps the order in which reasons are first met, which a QHash does not. The
            // test must come before the insertion below, which creates the key.
            if (!files.contains(refusal.reason))
                reasons << refusal.reason;
            files[refusal.reason] << refusal.fileName;
        }
        QStringList groups;
        for (const QString &reason : std::as_const(reasons))
            groups << files.value(reason).join(QStringLiteral(", ")) + QStringLiteral(" (") + reason + QLatin1Char(')');
        // The number counts folded files, not groups of reasons.
        lines << QStringLiteral("+ %1 more: ").arg(rules::countNumber(refusals.size() - shown))
                     + groups.join(QStringLiteral("; "));
    }
    return lines.join(QLatin1Char('\n'));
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
