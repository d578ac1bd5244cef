#include "DocumentLibraries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QThreadPool>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace orvu {

namespace {

struct OpenModule
{
    std::once_flag once;
    std::atomic<bool> tried = false;
    const documents::Engines *engines = nullptr;
};

OpenModule &openModule()
{
    static OpenModule module;
    return module;
}

// Written straight to standard error, past the message handler (which keeps the application
// quiet): a missing library is a fault of the installation that whoever runs the program needs
// to see, and the message names no record.
void report(const QString &text)
{
    std::fprintf(stderr, "Orvu: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

const documents::Engines *open()
{
    const QString path = documentModulePath();
    QLibrary library(path);
    // Every symbol is bound now: a library that lacks one fails here, not at a later call.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load()) {
        report(QStringLiteral("PDF documents, HEIF images and on-device text recognition are unavailable: %1")
                   .arg(library.errorString()));
        return nullptr;
    }
    // The module stays loaded for the life of the process (QLibrary's destructor does not unload).
    const auto entry = reinterpret_cast<OrvuDocumentEnginesEntry>(library.resolve(ORVU_DOCUMENT_ENGINES_ENTRY));
    const documents::Engines *engines = entry ? entry(documents::interfaceVersion) : nullptr;
    if (!engines)
        report(QStringLiteral("PDF documents, HEIF images and on-device text recognition are unavailable: %1 is "
                              "not the document module of this version of Orvu")
                   .arg(path));
    return engines;
}

} // namespace

QString documentModulePath()
{
    // The executable's own file: this code is linked into it.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString buildFolder = QFileInfo(QStringLiteral(ORVU_BUILD_FOLDER)).canonicalFilePath();
    if (!program.isEmpty() && !buildFolder.isEmpty() && program.startsWith(buildFolder + QLatin1Char('/')))
        return QStringLiteral(ORVU_DOCUMENTS_BUILD_PATH);
    return QDir::cleanPath(QFileInfo(program).absolutePath() + QStringLiteral("/" ORVU_DOCUMENTS_INSTALLED_RELATIVE "/")
                           + QStringLiteral(ORVU_DOCUMENTS_FILE));
}

const documents::Engines *documentEngines()
{
    OpenModule &module = openModule();
    std::call_once(module.once, [&module] {
        module.engines = open();
        module.tried.store(true, std::memory_order_release);
    });
    return module.engines;
}

bool documentEnginesOpened()
{
    OpenModule &module = openModule();
    return module.tried.load(std::memory_order_acquire) && module.engines;
}

void openDocumentLibrariesInBackground()
{
    if (openModule().tried.load(std::memory_order_acquire))
        return;
    QThreadPool::globalInstance()->start([] { documentEngines(); });
}

} // namespace orvu
