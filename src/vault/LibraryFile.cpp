#include "vault/LibraryFile.h"

#include "vault/FileSystemError.h"
#include "vault/SecureStoreError.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <openssl/evp.h>

#include <sys/stat.h>

#include <cerrno>
#include <mutex>

namespace orvu {

namespace {

using Problem = FileSystemError::Problem;
using Operation = FileSystemError::Operation;

// What a damaged library is kept aside as (see damagedLibraryName).
const QString damagedLibraryStem = QStringLiteral("library.damaged");

// Bytes that were read but are not a library: the only failures that a copy may stand in for.
// A file that could not be read, or a box that could not be opened for want of the key, says
// nothing about the library's bytes.
bool isDamage(const OrvuError &error)
{
    if (const auto *sealed = dynamic_cast<const SecureStoreError *>(&error))
        return sealed->kind() == SecureStoreError::Kind::invalidCiphertext
               || sealed->kind() == SecureStoreError::Kind::invalidState;
    if (const auto *file = dynamic_cast<const FileSystemError *>(&error))
        return file->problem() == Problem::tooLarge;
    return false;
}

} // namespace

struct LibraryFile::Stamp
{
    std::mutex mutex;
    bool known = false;               // false: nothing read or written yet, no comparison
    std::optional<QByteArray> digest; // none: there was no library file
    bool laterVersion = false;
    // A recovery's write-back is still to be done: `digest` is what stands at library.orvu (the
    // damaged library, or none), and the previous copy holds the library shown.
    bool unwritten = false;
    // What stands there is the damaged library that was too large to read: a file over the read
    // limit is taken for it.
    bool unwrittenTooLarge = false;
};

LibraryFile::LibraryFile(VaultFolder folder) : m_folder(std::move(folder)), m_stamp(std::make_shared<Stamp>()) {}

QByteArray LibraryFile::digestOf(QByteArrayView bytes)
{
    // Through OpenSSL, which uses the processor's SHA instructions where there are some: a library
    // of tens of megabytes is digested at every load and every save.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), size_t(bytes.size()), reinterpret_cast<unsigned char *>(digest.data()), &size,
                   EVP_sha256(), nullptr)
        != 1)
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); // the same SHA-256
    digest.truncate(qsizetype(size));
    return digest;
}

QString LibraryFile::damagedLibraryName(const QDateTime &keptAt, int attempt)
{
    return VaultFolder::keptAsideName(damagedLibraryStem, keptAt, attempt);
}

void LibraryFile::remember(std::optional<QByteArray> digest, bool laterVersion, bool unwritten, bool unwrittenTooLarge) const
{
    const std::lock_guard lock(m_stamp->mutex);
    m_stamp->known = true;
    m_stamp->digest = std::move(digest);
    m_stamp->laterVersion = laterVersion;
    m_stamp->unwritten = unwritten;
    m_stamp->unwrittenTooLarge = unwrittenTooLarge;
}

bool LibraryFile::rememberUnwritten(const QString &library, const QByteArray &copyDigest) const
{
    // Judged by what stands there now, whichever step failed.
    std::optional<QByteArray> standing;
    bool tooLarge = false;
    try {
        if (privatefiles::isPresent(library))
            standing = digestOf(privatefiles::readFile(library, libraryReadLimit, m_readHook));
    } catch (const FileSystemError &error) {
        // A file that cannot be read at all fails the next save's own read, with its reason.
        tooLarge = error.problem() == Problem::tooLarge;
    } catch (const OrvuError &) {
    }
    // Written after all (a later step failed): nothing is left to do.
    const bool unwritten = standing != copyDigest;
    remember(std::move(standing), false, unwritten, unwritten && tooLarge);
    return unwritten;
}

void LibraryFile::rememberNoLibrary() const
{
    remember(std::nullopt, false);
}

bool LibraryFile::isWrittenByLaterVersion() const
{
    const std::lock_guard lock(m_stamp->mutex);
    return m_stamp->laterVersion;
}

LibraryFile::Reading LibraryFile::read(const QString &path) const
{
    return read(path, true, nullptr);
}

LibraryFile::Reading LibraryFile::read(const QString &path, bool keepBytes, QByteArray *digest) const
{
    Reading reading;
    QByteArray bytes = privatefiles::readFile(path, libraryReadLimit, m_readHook);
    if (digest)
        *digest = digestOf(bytes);
    if (keepBytes)
        reading.bytes = bytes;
    reading.content = LibraryContent::read(m_folder.decrypt(std::move(bytes)));
    return reading;
}

LibraryFile::Loaded LibraryFile::load(bool writeBack) const
{
    std::optional<QString> found = writeBack ? std::optional<QString>(m_folder.rootDirectory())
                                             : m_folder.existingRootDirectory();
    if (!found)
        return {};
    const QString root = *found;
    const QString library = VaultFolder::child(root, libraryFileName);
    const QString previous = VaultFolder::child(root, previousLibraryFileName);
    const bool libraryExists = privatefiles::isPresent(library);
    const bool previousExists = privatefiles::isPresent(previous);
    if (!libraryExists && !previousExists) {
        if (writeBack)
            rememberNoLibrary();
        return {};
    }

    std::exception_ptr firstError;
    if (libraryExists) {
        try {
            // Only the digest of the bytes read is kept: the box is opened where it was read.
            QByteArray digest;
            Reading reading = read(library, false, writeBack ? &digest : nullptr);
            const bool later = reading.content.writtenByLaterVersion;
            if (writeBack)
                remember(digest, later);
            return {std::move(reading.content.state), false, {}, later, {}};
        } catch (const OrvuError &error) {
            if (!isDamage(error))
                throw; // an intact library that could not be read is never replaced
            firstError = std::current_exception();
        }
    } else {
        firstError = std::make_exception_ptr(SecureStoreError::invalidState());
    }
    if (!previousExists)
        std::rethrow_exception(firstError);

    Reading copy = read(previous);
    if (!writeBack)
        return {std::move(copy.content.state), true, {}, copy.content.writtenByLaterVersion, {}};
    return recover(root, libraryExists, std::move(copy));
}

LibraryFile::Loaded LibraryFile::recover(const QString &root, bool libraryExists, Reading copy) const
{
    const QString library = VaultFolder::child(root, libraryFileName);
    Loaded loaded{std::move(copy.content.state), true, {}, copy.content.writtenByLaterVersion, {}};
    const QByteArray copyDigest = digestOf(copy.bytes);
    // The stamp is the copy's bytes, the ones decoded, once they stand as the library.
    remember(copyDigest, loaded.writtenByLaterVersion);
    if (loaded.writtenByLaterVersion)
        return loaded; // a later version's copy is shown, and nothing is written for it

    // Put the good copy back as the library. The damaged library goes aside first, so that the
    // recovery destroys nothing that was there. If either step fails, what stands at the library's
    // name is remembered instead, and the next save finishes the recovery (see prepare).
    try {
        if (libraryExists)
            loaded.keptDamagedLibrary = keepDamagedAside(root);
        m_folder.writeSealedFile(library, copy.bytes);
    } catch (const OrvuError &error) {
        if (rememberUnwritten(library, copyDigest))
            loaded.writeBackFailure = error.message();
    }
    return loaded;
}

QString LibraryFile::keepDamagedAside(const QString &root)
{
    // Under a name of its own: a library damaged by an earlier recovery stays kept too.
    if (const std::optional<QString> kept = VaultFolder::keepAside(root, libraryFileName, damagedLibraryStem))
        return *kept;
    throw FileSystemError(Operation::write, root, EEXIST);
}

LibraryFile::Sealed LibraryFile::prepare(const QString &root, const OrvuState &state) const
{
    const QByteArray json = state.encode();
    const QString library = VaultFolder::child(root, libraryFileName);
    if (json.size() > largestLibraryJSON)
        throw FileSystemError(Operation::write, library, Problem::tooLarge);
    bool known = false;
    std::optional<QByteArray> expected;
    bool unwritten = false;
    bool unwrittenTooLarge = false;
    {
        const std::lock_guard lock(m_stamp->mutex);
        if (m_stamp->laterVersion)
            throw FileSystemError(Operation::write, library, Problem::writtenByLaterVersion);
        known = m_stamp->known;
        expected = m_stamp->digest;
        unwritten = m_stamp->unwritten;
        unwrittenTooLarge = m_stamp->unwrittenTooLarge;
    }

    // The library as it stands now: compared with the stamp, and kept as the previous copy.
    std::optional<QByteArray> current;
    bool tooLargeStanding = false;
    if (privatefiles::isPresent(library)) {
        try {
            current = privatefiles::readFile(library, libraryReadLimit, m_readHook);
        } catch (const FileSystemError &error) {
            if (!unwrittenTooLarge || error.problem() != Problem::tooLarge)
                throw;
            tooLargeStanding = true; // the damaged library the recovery found, still in place
        }
    }
    const std::optional<QByteArray> currentDigest = current ? std::optional(digestOf(*current)) : std::nullopt;
    // Another program's library is never replaced by what this one holds.
    if (known && (unwrittenTooLarge ? !tooLargeStanding : currentDigest != expected))
        throw FileSystemError(Operation::write, library, Problem::changedByAnotherProgram);
    if (unwritten) {
        // The recovery's last step, left undone by the load: the damaged library goes aside, and
        // the previous copy, the library as this process shows it, stays as it is.
        if (current || tooLargeStanding) {
            (void)keepDamagedAside(root);
            const std::lock_guard lock(m_stamp->mutex);
            m_stamp->digest = std::nullopt;
            m_stamp->unwrittenTooLarge = false;
        }
    } else if (current) {
        const QString previous = VaultFolder::child(root, previousLibraryFileName);
        privatefiles::writeAtomically(previous, *current, m_folder.writeFault());
        privatefiles::setPermissions(previous, S_IRUSR | S_IWUSR);
    }
    Sealed sealed;
    sealed.library = library;
    sealed.box = m_folder.encrypt(json);
    sealed.digest = digestOf(sealed.box);
    // What the library file was until this save: nothing, once a damaged one went aside.
    sealed.replaced = unwritten ? std::nullopt : currentDigest;
    return sealed;
}

void LibraryFile::commit(const Sealed &sealed, PreviousCopy previousCopy) const
{
    // A write that fails leaves the library the stamp names; once renamed into place, the new
    // library is the one to compare with, whatever its permissions.
    privatefiles::writeAtomically(sealed.library, sealed.box, m_folder.writeFault());
    remember(sealed.digest, false);
    privatefiles::setPermissions(sealed.library, S_IRUSR | S_IWUSR);

    const QString previous = VaultFolder::child(QFileInfo(sealed.library).absolutePath(), previousLibraryFileName);
    if (previousCopy == PreviousCopy::sameAsNew && privatefiles::isPresent(previous)) {
        // The copy is made from the file just written, byte for byte. If it cannot be written,
        // no copy is better than one holding what was removed.
        try {
            privatefiles::writeAtomically(previous, sealed.box, m_folder.writeFault());
            privatefiles::setPermissions(previous, S_IRUSR | S_IWUSR);
        } catch (const FileSystemError &) {
            privatefiles::removeFile(previous);
        }
    }
}

bool LibraryFile::replacePreviousCopy(const QString &root, const QByteArray &libraryBytes) const
{
    const QString previous = VaultFolder::child(root, previousLibraryFileName);
    if (!privatefiles::isPresent(previous) || privatefiles::readFile(previous, libraryReadLimit) == libraryBytes)
        return false;
    privatefiles::writeAtomically(previous, libraryBytes, m_folder.writeFault());
    privatefiles::setPermissions(previous, S_IRUSR | S_IWUSR);
    return true;
}

} // namespace orvu
