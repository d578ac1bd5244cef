#include "DocumentLibraries.h"

#include "SharedLibraryFile.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>

#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>

#include <dlfcn.h>
#include <unistd.h>

namespace orvu {

namespace {

// Calls a module's entry, resolved by name, through its own type.
template <typename Engine>
const void *callEntry(QFunctionPointer entry)
{
    using Entry = const Engine *(*)(int version);
    return reinterpret_cast<Entry>(entry)(documents::interfaceVersion);
}

struct ModuleFile
{
    const char *file;
    const char *entry;
    const void *(*call)(QFunctionPointer entry);
    // What stops working without it, in the line written to standard error.
    const char *feature;
};

constexpr std::array<ModuleFile, 3> moduleFiles{{
    {"orvu_pdf.so", ORVU_PDF_ENGINE_ENTRY, &callEntry<documents::PdfEngine>, "PDF documents are"},
    {"orvu_recognition.so", ORVU_RECOGNITION_ENGINE_ENTRY, &callEntry<documents::RecognitionEngine>,
     "On-device text recognition is"},
    {"orvu_heif.so", ORVU_HEIF_ENGINE_ENTRY, &callEntry<documents::HeifEngine>, "HEIC images are"},
}};

const ModuleFile &fileOf(DocumentModule module)
{
    return moduleFiles[std::size_t(module)];
}

// The folder of the program file this process was started from, joined with the relative path
// from an installed program to its modules.
QString folderBesideProgram()
{
    QByteArray program(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", program.data(), std::size_t(program.size()));
    if (length <= 0 || length >= program.size())
        return QString();
    program.truncate(length);
    const QString folder = QFile::decodeName(program.left(program.lastIndexOf('/') + 1));
    return QDir::cleanPath(folder + QStringLiteral(ORVU_DOCUMENT_MODULES_RELATIVE));
}

const QString &moduleFolder()
{
    static const QString folder = folderBesideProgram();
    return folder;
}

// Fixed while the program starts, before main(): a package upgrade that replaces the program file
// while it runs leaves /proc/self/exe naming a deleted file, from which no folder can be found.
[[maybe_unused]] const QString &moduleFolderAtStart = moduleFolder();

struct OpenModule
{
    std::once_flag once;
    std::atomic<bool> tried = false;
    const void *engine = nullptr;
};

OpenModule &openModule(DocumentModule module)
{
    static std::array<OpenModule, moduleFiles.size()> modules;
    return modules[std::size_t(module)];
}

// Written straight to standard error, past the message handler (which keeps the application
// quiet): a missing library is a fault of the installation that whoever runs the program needs
// to see, and the message names no record.
void report(const QString &text)
{
    std::fprintf(stderr, "Orvu: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

const void *open(DocumentModule module)
{
    const ModuleFile &file = fileOf(module);
    const QString path = documentModulePath(module);
    // A file cut short or built for another computer is named here: the loader would take the
    // process down with it (see SharedLibraryFile.h).
    if (const QString fault = sharedLibraryFault(path); !fault.isEmpty()) {
        report(QStringLiteral("%1 unavailable: %2").arg(QLatin1String(file.feature), fault));
        return nullptr;
    }
    // Opened at this one path, so the loader's reason names the file that failed: the module, or
    // a library it needs. (QLibrary would also try other names, "lib" before the file's name, and
    // report the last one it tried, a file that never exists.) Every symbol is bound now: a
    // library that lacks one fails here, not at a later call. The module stays loaded for the
    // life of the process; a library that is not the module of this version is closed again.
    void *library = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *reason = ::dlerror();
        report(QStringLiteral("%1 unavailable: %2")
                   .arg(QLatin1String(file.feature), reason ? QString::fromLocal8Bit(reason) : path));
        return nullptr;
    }
    const auto entry = reinterpret_cast<QFunctionPointer>(::dlsym(library, file.entry));
    const void *engine = entry ? file.call(entry) : nullptr;
    if (!engine) {
        report(QStringLiteral("%1 unavailable: %2 is not the module of this version of Orvu")
                   .arg(QLatin1String(file.feature), path));
        ::dlclose(library);
    }
    return engine;
}

const void *engineOf(DocumentModule module)
{
    OpenModule &opened = openModule(module);
    std::call_once(opened.once, [&opened, module] {
        opened.engine = open(module);
        opened.tried.store(true, std::memory_order_release);
    });
    return opened.engine;
}

} // namespace

QString documentModuleFolder()
{
    return moduleFolder();
}

QString documentModulePath(DocumentModule module)
{
    return moduleFolder() + QLatin1Char('/') + QLatin1String(fileOf(module).file);
}

// Each engine was kept as the pointer its module's entry returned for its own interface type.
const documents::PdfEngine *pdfEngine()
{
    return static_cast<const documents::PdfEngine *>(engineOf(DocumentModule::pdf));
}

const documents::RecognitionEngine *recognitionEngine()
{
    return static_cast<const documents::RecognitionEngine *>(engineOf(DocumentModule::recognition));
}

const documents::HeifEngine *heifEngine()
{
    return static_cast<const documents::HeifEngine *>(engineOf(DocumentModule::heif));
}

bool documentModuleOpened(DocumentModule module)
{
    const OpenModule &opened = openModule(module);
    return opened.tried.load(std::memory_order_acquire) && opened.engine;
}

void openDocumentLibrariesInBackground()
{
    for (const DocumentModule module : {DocumentModule::pdf, DocumentModule::recognition, DocumentModule::heif}) {
        if (openModule(module).tried.load(std::memory_order_acquire))
            continue;
        QThreadPool::globalInstance()->start([module] { engineOf(module); });
    }
}

} // namespace orvu
