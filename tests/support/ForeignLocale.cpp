/*
 * Switches Qt's default locale, then the C library's, trying installed German locales before
 * compiling one with localedef; an attempt counts only if the decimal point really becomes a
 * comma.
 */
#include "ForeignLocale.h"

#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace orvu::testing {

namespace {

bool decimalCommaActive()
{
    const lconv *conv = std::localeconv();
    return conv && conv->decimal_point && std::strcmp(conv->decimal_point, ",") == 0;
}

bool trySetGerman()
{
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8"}) {
        if (std::setlocale(LC_ALL, name) && decimalCommaActive())
            return true;
    }
    return false;
}

} // namespace

bool useForeignLocale()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (trySetGerman())
        return true;

    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    if (localedef.isEmpty())
        return false;
    // Lives as long as the test process: the C library maps the compiled files.
    static QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    QProcess process;
    // The output folder bears the first name trySetGerman() asks for, since the C library looks
    // for de_DE.UTF-8 under LOCPATH.
    process.start(localedef, {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                              QStringLiteral("UTF-8"), folder.filePath(QStringLiteral("de_DE.UTF-8"))});
    // The wait also returns false when localedef could not be started or runs past 60 seconds.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return false;
    ::setenv("LOCPATH", QDir::toNativeSeparators(folder.path()).toLocal8Bit().constData(), 1);
    // setlocale() consults LOCPATH when called, so this second try can find the compiled folder.
    return trySetGerman();
}

} // namespace orvu::testing
