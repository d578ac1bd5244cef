// Arbitrary bytes as a sealed vault file, as a stored document path and as the vault's journal.
//  - Opening never crashes; the copying and the in-place opening agree; nothing opens under a
//    key it was not sealed with unless it is a real box.
//  - Path resolution in a small folder tree with links (one loop, one absolute, one relative
//    with ".."): the result is absolute, has no ".", ".." or empty components, has no link in
//    its existing part (resolving it again changes nothing), and containment agrees with it.
//  - The journal's text: reading never crashes, and what it reads it writes back the same.
#include "vault/FileSystemError.h"
#include "vault/PrivateFiles.h"
#include "vault/SealedBox.h"
#include "vault/VaultJournal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace orvu;

namespace {

struct Tree
{
    QTemporaryDir dir;
    QString vault;

    Tree()
    {
        vault = dir.filePath(QStringLiteral("Orvu/Vault"));
        QDir().mkpath(vault + QStringLiteral("/sub"));
        QDir().mkpath(dir.filePath(QStringLiteral("outside")));
        QFile::link(dir.filePath(QStringLiteral("outside")), vault + QStringLiteral("/out"));
        QFile::link(QStringLiteral("../Vault/sub"), vault + QStringLiteral("/back"));
        QFile::link(vault + QStringLiteral("/loop2"), vault + QStringLiteral("/loop1"));
        QFile::link(vault + QStringLiteral("/loop1"), vault + QStringLiteral("/loop2"));
        vault = privatefiles::resolvedPath(vault);
    }
};

void checkPath(const QString &input)
{
    static Tree tree;
    const QString path = input.startsWith(QLatin1Char('/')) ? input : tree.vault + QLatin1Char('/') + input;
    QString resolved;
    try {
        resolved = privatefiles::resolvedPath(path);
    } catch (const FileSystemError &) {
        return; // a link loop
    }
    if (!resolved.startsWith(QLatin1Char('/')))
        std::abort();
    for (const QString &part : resolved.split(QLatin1Char('/')).mid(1)) {
        if (part.isEmpty() && resolved != QLatin1String("/"))
            std::abort();
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            std::abort();
    }
    if (privatefiles::resolvedPath(resolved) != resolved)
        std::abort();
    if (privatefiles::isInside(resolved, tree.vault) && !resolved.startsWith(tree.vault + QLatin1Char('/')))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    if ((data[0] & 3) == 2) {
        const std::optional<VaultJournal> journal = VaultJournal::decode(bytes);
        if (journal && VaultJournal::decode(journal->encode()) != journal)
            std::abort();
        return 0;
    }
    if (data[0] & 1) {
        QString text = QString::fromUtf8(bytes.left(512));
        text.remove(QChar(0));
        checkPath(text);
        return 0;
    }
    static const SymmetricKey key = *SymmetricKey::fromBytes(QByteArray(32, '\x5a'));
    const std::optional<QByteArray> opened = sealedbox::open(bytes, key);
    QByteArray inPlace = bytes;
    const bool openedInPlace = sealedbox::openInPlace(inPlace, key);
    if (opened.has_value() != openedInPlace || (opened && *opened != inPlace))
        std::abort();
    // A box sealed now always opens to what was sealed.
    const QByteArray box = sealedbox::seal(bytes.left(4096), key);
    if (sealedbox::open(box, key) != bytes.left(4096))
        std::abort();
    return 0;
}
