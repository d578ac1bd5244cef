#pragma once

// The PDF (Poppler), OCR (Tesseract) and HEIF (libheif) libraries are opened the first time one
// of their functions is called, not when the program starts: together with the codecs and network
// libraries they bring, binding them took a third of the time before main(). Calls to them go
// through small stubs (DocumentLibraryCalls.S) that open the library on the first call, look the
// function up and jump to it from then on. A library that cannot be opened ends the program with
// a message, as the dynamic loader would have at start.

namespace orvu {

enum class DocumentLibrary { poppler = 0, tesseract = 1, heif = 2 };

// The file the dynamic loader knows the library by ("libpoppler-qt6.so.3", …).
const char *documentLibraryFile(DocumentLibrary library);

// The library's handle, opening it on the first call (thread-safe).
void *documentLibrary(DocumentLibrary library);

// A symbol of the library or of one it depends on, or null.
void *documentLibrarySymbol(DocumentLibrary library, const char *name);

// Opens every document library on a thread of the global pool, so that the first page read,
// preview or recognition does not pay for it.
void openDocumentLibrariesInBackground();

} // namespace orvu
