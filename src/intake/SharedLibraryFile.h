#pragma once

#include <QString>

namespace orvu {

// Looks at a shared library file before the dynamic loader is given it, for what the loader
// itself takes on trust. The loader refuses a file that is not ELF, or of another class or
// machine, with a reason of its own; but it maps a file's loadable parts wherever the file's
// program headers place them, and a file cut short (an interrupted copy or upgrade) has parts
// that reach past its end: the loader then dies on the first page it touches there (SIGBUS),
// taking the process with it.
//
// Returns why the file at `path` cannot be loaded safely, as a plain sentence naming the file:
// it is not a shared library built for this computer (its ELF class, byte order or machine are
// not this program's), or it is incomplete (its program headers or the parts they describe reach
// past its end). Returns an empty string when the file looks whole, and when it cannot be opened
// or is not a regular file (the loader then says why). Reads the file's headers only: a few
// kilobytes, whatever its size.
QString sharedLibraryFault(const QString &path);

} // namespace orvu
