#include "DocumentLibraries.h"

#include <QThreadPool>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <dlfcn.h>

namespace orvu {

namespace {

constexpr std::array<const char *, 3> libraryFiles{ORVU_POPPLER_LIBRARY, ORVU_TESSERACT_LIBRARY, ORVU_HEIF_LIBRARY};

struct OpenLibrary {
    std::once_flag once;
    void *handle = nullptr;
};

std::array<OpenLibrary, 3> &openLibraries()
{
    static std::array<OpenLibrary, 3> libraries;
    return libraries;
}

[[noreturn]] void cannotContinue(const char *what, const char *name, const char *error)
{
    std::fprintf(stderr, "Orvu: %s %s: %s\n", what, name, error ? error : "unknown error");
    std::abort();
}

} // namespace

const char *documentLibraryFile(DocumentLibrary library)
{
    return libraryFiles.at(std::size_t(library));
}

void *documentLibrary(DocumentLibrary library)
{
    const auto index = std::size_t(library);
    OpenLibrary &open = openLibraries().at(index);
    std::call_once(open.once, [&open, index] {
        // Local: the libraries' symbols are reached through their handles only, so none of them
        // can stand in for a symbol of the program or of another library.
        open.handle = dlopen(libraryFiles[index], RTLD_NOW | RTLD_LOCAL);
        if (!open.handle)
            cannotContinue("cannot open the library", libraryFiles[index], dlerror());
    });
    return open.handle;
}

void *documentLibrarySymbol(DocumentLibrary library, const char *name)
{
    return dlsym(documentLibrary(library), name);
}

void openDocumentLibrariesInBackground()
{
    QThreadPool::globalInstance()->start([] {
        for (DocumentLibrary library : {DocumentLibrary::poppler, DocumentLibrary::tesseract, DocumentLibrary::heif})
            documentLibrary(library);
    });
}

} // namespace orvu

// One stub's record (DocumentLibraryCalls.S): where the stub jumps, the function's symbol name and
// its library. `target` starts at the stub's first-call path.
struct OrvuDocumentLibraryCall {
    void *target;
    const char *name;
    long library;
};

// Called by a stub's first call with every argument register kept aside: opens the library, looks
// the function up and sets the stub to jump straight to it from now on. Returns the function.
extern "C" __attribute__((visibility("hidden"))) void *orvu_document_library_bind(OrvuDocumentLibraryCall *call)
{
    void *function = orvu::documentLibrarySymbol(orvu::DocumentLibrary(call->library), call->name);
    if (!function)
        orvu::cannotContinue("cannot find", call->name, dlerror());
    // An aligned pointer store: a stub on another thread reads either path, and both end here.
    std::atomic_ref(call->target).store(function, std::memory_order_release);
    return function;
}
